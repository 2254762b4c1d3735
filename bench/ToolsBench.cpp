// The shape tools on a 2048 x 2048 map at zoom 1, through the main window's own handlers
// (cells, history and picture): a rectangle over the whole map, a fill of the whole map as
// one open region and a fill of a maze, and the undo of each, side by side with a full
// RenderPicture of the same map; then the document's part of the rectangle alone, and a
// rectangle over even ground. Counters: cells changed, history bytes a changed cell, and the
// peak memory allocated beyond what was in use before, a cell.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <random>

#include "EditorBench.h"
#include "MapPicture.h"
#include "tools/ToolBox.h"

namespace {

// Every allocation made through new, counted, with the highest count since the last reset.
std::atomic<std::size_t> allocated{0}, peak{0};

void Count(void* block) {
    const std::size_t now = allocated += malloc_usable_size(block);
    for (std::size_t high = peak; now > high && !peak.compare_exchange_weak(high, now);) {
    }
}

}  // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    Count(block);
    return block;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}
void operator delete(void* block) noexcept {
    if (block != nullptr) {
        allocated -= malloc_usable_size(block);
        std::free(block);
    }
}
void operator delete[](void* block) noexcept {
    operator delete(block);
}
void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    operator delete(block);
}

namespace {

using tessvale::TfInterface;
using tessvale::ToolKind;
using tessvale::TTessvaleMap;

constexpr int kSide = 2048;
constexpr int kFar = 100000;  // a view point beyond the picture's far corner

enum class MapKind { Rooms, Open, Maze };

// Rooms: walls every 64 cells with a door in each, as maps are drawn. Open: one open
// region. Maze: one-cell corridors between one-cell walls, about half the cells open, every
// corridor joined (a binary-tree maze).
TTessvaleMap MapOf(MapKind kind) {
    TTessvaleMap map;
    map.name = "bench.gat";
    map.width = kSide;
    map.height = kSide;
    map.tiles = tessvale::TTileset(kSide, kSide);
    std::mt19937 random(1);
    for (int y = 0; y < kSide; ++y) {
        const tessvale::TTileRow row = map.tiles.row(std::size_t(y));
        for (std::size_t x = 0; x < std::size_t(kSide); ++x) {
            switch (kind) {
                case MapKind::Rooms:
                    row[x].blocked = (x % 64 == 0 && y % 64 != 32) || (y % 64 == 0 && x % 64 != 32);
                    break;
                case MapKind::Open:
                    break;
                case MapKind::Maze:
                    row[x].blocked = true;
                    break;
            }
        }
    }
    if (kind == MapKind::Maze) {
        for (int y = 1; y < kSide - 1; y += 2) {
            for (int x = 1; x < kSide - 1; x += 2) {
                map.tiles.row(std::size_t(y))[x].blocked = false;
                const bool canNorth = y + 2 < kSide - 1, canEast = x + 2 < kSide - 1;
                const bool north = canNorth && (!canEast || random() % 2 == 0);
                if (north) {
                    map.tiles.row(std::size_t(y + 1))[x].blocked = false;
                } else if (canEast) {
                    map.tiles.row(std::size_t(y))[x + 1].blocked = false;
                }
            }
        }
    }
    return map;
}

TfInterface& WindowWith(MapKind kind) {
    static TfInterface* window = new TfInterface;
    static MapKind shown = MapKind(-1);
    if (shown != kind) {
        window->showNewMap(MapOf(kind));
        shown = kind;
    }
    return *window;
}

// One press and release of the tool with the barrier button.
void Stroke(TfInterface& window, ToolKind tool) {
    const Qt::MouseButton button = Qt::RightButton;
    window.chooseTool(tool);
    // Cell (1, 2) is open ground in every map, a corridor of the maze included.
    window.mapDisplayMouseDown(button, 1, 2);
    if (tool == ToolKind::Rectangle) {
        window.mapDisplayMouseMove(kFar, kFar);
        window.mapDisplayMouseUp(button, kFar, kFar);
    } else {
        window.mapDisplayMouseUp(button, 1, 2);
    }
}

std::size_t CellsOfLastStep(TfInterface& window) {
    return tessvale::bench::CellsOfLastStep(window.document);
}

void BM_RenderPicture(benchmark::State& state) {
    TfInterface& window = WindowWith(MapKind(state.range(0)));
    for (auto _ : state) {
        QImage picture = tessvale::RenderPicture(
            window.document.rows(), 1,
            tessvale::TwoColourTable(window.openColor, window.barrierColor));
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["cells"] = double(kSide) * kSide;
}

// Seconds f takes, as the benchmark's own time for the iteration: what comes between the
// timings (undoing the stroke, counting its step) is not measured at all.
template <class F>
void TimeOf(benchmark::State& state, F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// Each stroke starts from the map as made: the step is undone between the timings.
void ToolBench(benchmark::State& state, MapKind map, ToolKind tool) {
    TfInterface& window = WindowWith(map);
    std::size_t stepBytes = 0, cells = 0, extraPeak = 0;
    for (auto _ : state) {
        const std::size_t inUse = allocated;
        peak = inUse;
        TimeOf(state, [&] { Stroke(window, tool); });
        extraPeak = std::max(extraPeak, peak - inUse);
        stepBytes = window.document.history().toUndo()->bytes();
        cells = CellsOfLastStep(window);
        window.undoShortcutActivated();
    }
    state.counters["changed_cells"] = double(cells);
    state.counters["history_bytes_per_cell"] = double(stepBytes) / double(cells);
    state.counters["peak_extra_bytes_per_cell"] = double(extraPeak) / double(cells);
}

void UndoBench(benchmark::State& state, MapKind map, ToolKind tool) {
    TfInterface& window = WindowWith(map);
    for (auto _ : state) {
        Stroke(window, tool);
        TimeOf(state, [&] { window.undoShortcutActivated(); });
    }
}

void BM_RectangleWholeMap(benchmark::State& state) {
    ToolBench(state, MapKind::Rooms, ToolKind::Rectangle);
}
void BM_UndoRectangleWholeMap(benchmark::State& state) {
    UndoBench(state, MapKind::Rooms, ToolKind::Rectangle);
}
// The same rectangle over even ground, for comparison: the rooms' walls make every row mixed.
void BM_RectangleOpenMap(benchmark::State& state) {
    ToolBench(state, MapKind::Open, ToolKind::Rectangle);
}
void BM_FillWholeMap(benchmark::State& state) {
    ToolBench(state, MapKind::Open, ToolKind::Fill);
}
void BM_UndoFillWholeMap(benchmark::State& state) {
    UndoBench(state, MapKind::Open, ToolKind::Fill);
}
void BM_FillMaze(benchmark::State& state) {
    ToolBench(state, MapKind::Maze, ToolKind::Fill);
}
void BM_UndoFillMaze(benchmark::State& state) {
    UndoBench(state, MapKind::Maze, ToolKind::Fill);
}

// The document's part of the rectangle alone: its states, counts and step.
void BM_DocumentRectangleWholeMap(benchmark::State& state) {
    tessvale::MapDocument document(MapOf(MapKind::Rooms));
    for (auto _ : state) {
        document.beginStroke();
        document.paintBlock(QRect(0, 0, kSide, kSide), tessvale::PaintValue::Wall());
        document.endStroke();
        state.PauseTiming();
        document.undo();
        state.ResumeTiming();
    }
}

// Grouped by map, so each map is built once. The tools' and undo's own times are taken by
// hand around the stroke or the undo alone.
BENCHMARK(BM_RenderPicture)->Arg(int(MapKind::Rooms))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectangleWholeMap)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRectangleWholeMap)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentRectangleWholeMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPicture)->Arg(int(MapKind::Open))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectangleOpenMap)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillWholeMap)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoFillWholeMap)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPicture)->Arg(int(MapKind::Maze))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillMaze)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoFillMaze)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tessvale::bench::RunWithApplication(argc, argv);
}
