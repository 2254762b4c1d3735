// Undo and redo of one stroke that changed 100,000 cells of a 2048 x 2048 map at zoom 5,
// against painting that stroke, all through the main window's own handlers.

#include <benchmark/benchmark.h>

#include "EditorBench.h"

namespace {

using tessvale::TfInterface;

// Zoom 5 makes each cell five pixels wide on screen, so every path point below is a cell
// coordinate multiplied by kZoom.
constexpr int kZoom = 5;

// A 20-cell brush dragged along two whole bands of rows and part of a third: 100,000 cells.
void PaintStroke(TfInterface& window) {
    // A stroke that starts at column 0 and reaches column 2028 with a 20-cell brush covers all
    // 2048 columns. Two bands of 2048 × 20 give 81,920 cells, and the third band's 904 × 20 adds
    // 18,080, for 100,000.
    const QPoint path[] = {{0, 0},          {2028 * kZoom, 0}, {2028 * kZoom, 20 * kZoom},
                           {0, 20 * kZoom}, {0, 40 * kZoom},   {884 * kZoom, 40 * kZoom}};
    window.mapDisplayMouseDown(Qt::RightButton, path[0].x(), path[0].y());
    for (const QPoint& p : path) {
        window.mapDisplayMouseMove(p.x(), p.y());
    }
    window.mapDisplayMouseUp(Qt::RightButton, path[5].x(), path[5].y());
}

// One window serves all three benchmarks, so each benchmark must leave the map unpainted when it
// ends.
TfInterface& Window() {
    static TfInterface* window = [] {
        auto* made = new TfInterface;
        tessvale::bench::ShowMapIn(*made, 2048, 2048, kZoom);
        made->brushSize = 20;
        return made;
    }();
    return *window;
}

std::size_t ChangedCells(TfInterface& window) {
    return tessvale::bench::CellsOfLastStep(window.document);
}

void BM_PaintStroke(benchmark::State& state) {
    TfInterface& window = Window();
    for (auto _ : state) {
        PaintStroke(window);
        // Undoing outside the timing clears the map, so each timed stroke changes the same cells
        // again.
        state.PauseTiming();
        window.undoShortcutActivated();
        state.ResumeTiming();
    }
    // One extra untimed stroke leaves exactly one step to measure for the counters. The undo at
    // the end clears it again.
    PaintStroke(window);
    const std::size_t cells = ChangedCells(window);
    state.counters["changed_cells"] = double(cells);
    state.counters["step_bytes_per_cell"] =
        double(window.document.history().bytes()) / double(cells);
    window.undoShortcutActivated();
}

void BM_UndoStroke(benchmark::State& state) {
    TfInterface& window = Window();
    PaintStroke(window);
    // Only the undo is timed. The untimed redo restores the stroke so the next undo has the same
    // work.
    for (auto _ : state) {
        window.undoShortcutActivated();
        state.PauseTiming();
        window.redoShortcutActivated();
        state.ResumeTiming();
    }
    window.undoShortcutActivated();
}

void BM_RedoStroke(benchmark::State& state) {
    TfInterface& window = Window();
    PaintStroke(window);
    window.undoShortcutActivated();
    // The reverse of BM_UndoStroke: only the redo is timed, and the undo resets the map for the
    // next one.
    for (auto _ : state) {
        window.redoShortcutActivated();
        state.PauseTiming();
        window.undoShortcutActivated();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PaintStroke)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_UndoStroke)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RedoStroke)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return tessvale::bench::RunWithApplication(argc, argv);
}
