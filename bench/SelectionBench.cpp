// The selection tools and the clipboard on a 2048 x 2048 map at zoom 1, through the main
// window's own handlers, side by side with a full RenderPicture of the same map: selecting
// every cell of a type that holds half the map, a wand over one region of half the map, a
// copy of 1024 x 1024 cells, one pointer move of a floating 512 x 512 paste (with the view's
// repaint of what changed), placing it, and moving 512 x 512 selected cells. Counters: the
// cells changed and the history's bytes a changed cell.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>

#include "EditorBench.h"
#include "MapPicture.h"
#include "MapView.h"
#include "SelectionCommands.h"
#include "StateColours.h"
#include "tools/ToolBox.h"

namespace {

using tessvale::TfInterface;
using tessvale::ToolKind;

constexpr int kSide = 2048;

enum class MapKind {
    Halves,   // the left half open ground in one piece, the right half walls
    Chequer,  // squares of 8 x 8 cells, open and wall in turn
    Rooms,    // walls every 64 cells with a door in each, as maps are drawn
};

tessvale::TTessvaleMap MapOf(MapKind kind) {
    tessvale::TTessvaleMap map;
    map.name = "bench.gat";
    map.width = kSide;
    map.height = kSide;
    map.tiles = tessvale::TTileset(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        const tessvale::TTileRow row = map.tiles.row(std::size_t(y));
        for (int x = 0; x < kSide; ++x) {
            switch (kind) {
                case MapKind::Halves:
                    row[std::size_t(x)].blocked = x >= kSide / 2;
                    break;
                case MapKind::Chequer:
                    row[std::size_t(x)].blocked = (x / 8 + y / 8) % 2 == 1;
                    break;
                case MapKind::Rooms:
                    row[std::size_t(x)].blocked =
                        (x % 64 == 0 && y % 64 != 32) || (y % 64 == 0 && x % 64 != 32);
                    break;
            }
        }
    }
    return map;
}

TfInterface& WindowWith(MapKind kind) {
    static TfInterface* window = [] {
        auto* w = new TfInterface;
        w->setClientSize(1100, 800);
        w->show();
        return w;
    }();
    static MapKind shown = MapKind(-1);
    if (shown != kind) {
        window->showNewMap(MapOf(kind));
        shown = kind;
        QApplication::processEvents();
    }
    return *window;
}

template <class F>
void TimeOf(benchmark::State& state, F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void BM_RenderPicture(benchmark::State& state) {
    TfInterface& window = WindowWith(MapKind::Halves);
    for (auto _ : state) {
        TimeOf(state, [&] {
            QImage picture = tessvale::RenderPicture(
                window.document.rows(), 1,
                tessvale::TwoColourTable(window.openColor, window.barrierColor));
            benchmark::DoNotOptimize(picture.constBits());
        });
    }
}

void Click(TfInterface& window, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
    window.mapDisplayMouseDown(Qt::LeftButton, at.x(), at.y(), modifiers);
    window.mapDisplayMouseUp(Qt::LeftButton, at.x(), at.y());
}

// The wand with Shift: every open cell of the chequer, half the map, none joined to another.
void BM_SelectSameType(benchmark::State& state) {
    TfInterface& window = WindowWith(MapKind::Chequer);
    window.chooseTool(ToolKind::Wand);
    for (auto _ : state) {
        window.document.selection().clear();
        TimeOf(state, [&] { Click(window, {3, 3}, Qt::ShiftModifier); });
    }
    state.counters["selected"] = double(window.document.selection().count());
}

void BM_WandHalfTheMap(benchmark::State& state) {
    TfInterface& window = WindowWith(MapKind::Halves);
    window.chooseTool(ToolKind::Wand);
    for (auto _ : state) {
        window.document.selection().clear();
        TimeOf(state, [&] { Click(window, {3, 3}); });
    }
    state.counters["selected"] = double(window.document.selection().count());
}

void SelectRectangle(TfInterface& window, QRect cells) {
    window.document.selection().clear();
    window.document.selection().combine(cells, tessvale::Selection::Combine::Replace);
    window.mapView().selectionChanged();
}

void BM_Copy1024(benchmark::State& state) {
    TfInterface& window = WindowWith(MapKind::Chequer);
    SelectRectangle(window, QRect(100, 100, 1024, 1024));
    for (auto _ : state) {
        TimeOf(state, [&] { window.selectionCommands().copy(); });
    }
}

// A paste of 512 x 512 cells floating over the view; each move is one cell along.
void StartStamp(TfInterface& window) {
    SelectRectangle(window, QRect(0, 0, 512, 512));
    window.selectionCommands().copy();
    window.selectionCommands().selectNone();
    window.chooseTool(ToolKind::Brush);
    window.mapDisplayMouseMove(20, 20);
    window.selectionCommands().paste();
    QApplication::processEvents();
}

void BM_StampPointerMove(benchmark::State& state) {
    TfInterface& window = WindowWith(MapKind::Chequer);
    StartStamp(window);
    int step = 0;
    for (auto _ : state) {
        const int x = 20 + step % 40;
        ++step;
        TimeOf(state, [&] {
            window.mapDisplayMouseMove(x, 20);
            // The repaint of what moved, as the event loop does it.
            QApplication::processEvents();
        });
    }
    window.cancelShortcutActivated();
}

// Placed 16 cells along: on the chequer half the cells change, in short runs; on the rooms
// the walls of the copy and of the ground beneath.
void BM_StampPlace(benchmark::State& state) {
    TfInterface& window = WindowWith(MapKind(state.range(0)));
    StartStamp(window);
    window.mapDisplayMouseMove(16, 16);
    std::size_t stepBytes = 0, cells = 0;
    for (auto _ : state) {
        TimeOf(state, [&] { Click(window, {16, 16}); });
        stepBytes = window.document.history().toUndo()->bytes();
        cells = tessvale::bench::CellsOfLastStep(window.document);
        window.undoShortcutActivated();
    }
    window.cancelShortcutActivated();
    state.counters["changed_cells"] = double(cells);
    state.counters["history_bytes_per_cell"] = double(stepBytes) / double(cells);
}

// The select tool's drag from inside the selection, by (8, 0): the cells that change are the
// squares' edges the move shifts.
void BM_MoveSelection512(benchmark::State& state) {
    TfInterface& window = WindowWith(MapKind::Chequer);
    window.chooseTool(ToolKind::Select);
    std::size_t stepBytes = 0, cells = 0;
    for (auto _ : state) {
        SelectRectangle(window, QRect(300, 300, 512, 512));
        TimeOf(state, [&] {
            window.mapDisplayMouseDown(Qt::LeftButton, 400, 400, {});
            window.mapDisplayMouseMove(404, 400);
            window.mapDisplayMouseUp(Qt::LeftButton, 404, 400);
        });
        stepBytes = window.document.history().toUndo()->bytes();
        cells = tessvale::bench::CellsOfLastStep(window.document);
        window.undoShortcutActivated();
    }
    state.counters["changed_cells"] = double(cells);
    state.counters["history_bytes_per_cell"] = double(stepBytes) / double(cells);
}

BENCHMARK(BM_RenderPicture)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectSameType)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WandHalfTheMap)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy1024)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampPointerMove)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampPlace)
    ->Arg(int(MapKind::Chequer))
    ->Arg(int(MapKind::Rooms))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveSelection512)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tessvale::bench::RunWithApplication(argc, argv);
}
