// The servers' reading of a 2048 x 2048 map against a full render of the same map in the
// same run: all regions and findings, one region's cells, a walk across the whole map, and
// the update after a brush stroke of 100 cells, with and without a walk shown. Two maps: rooms and
// corridors as real maps are laid out, and noise (a quarter walls), which has the most runs and
// regions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "DocumentReach.h"
#include "MapDocument.h"
#include "MapPicture.h"
#include "ReachAnalysis.h"
#include "ShortestWalk.h"
#include "StateColours.h"
#include "tools/ReachTool.h"

namespace {

using namespace tessvale;

constexpr int kSide = 2048;

void Set(TTessvaleMap& map, int column, int row, std::uint32_t type) {
    TTileRef cell = map.tiles[std::size_t(column)][std::size_t(row)];
    cell.cellType = type;
    cell.blocked = type == 1;
}

// Rooms on a grid, each with doors to its neighbours, water and cliffs here and there, and a
// few pillars: the shape of a town or a dungeon.
TTessvaleMap Rooms() {
    TTessvaleMap map;
    map.width = map.height = kSide;
    map.tiles = TTileset(kSide, kSide);
    std::mt19937 random(3);
    constexpr int kRoom = 32;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool wall = x % kRoom == 0 || y % kRoom == 0;
            const bool door = (x % kRoom == 0 && y % kRoom >= 14 && y % kRoom <= 17) ||
                              (y % kRoom == 0 && x % kRoom >= 14 && x % kRoom <= 17);
            if (wall && !door) {
                Set(map, x, y, 1);
            }
        }
    }
    for (int i = 0; i < kSide * kSide / 200; ++i) {
        const int x = int(random() % kSide), y = int(random() % kSide);
        Set(map, x, y, random() % 3 == 0 ? 5 : random() % 2 == 0 ? 3 : 1);
    }
    return map;
}

TTessvaleMap Noise() {
    TTessvaleMap map;
    map.width = map.height = kSide;
    map.tiles = TTileset(kSide, kSide);
    std::mt19937 random(4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (random() % 4 == 0) {
                Set(map, x, y, 1);
            }
        }
    }
    return map;
}

const TTessvaleMap& MapOf(int which) {
    static const TTessvaleMap rooms = Rooms(), noise = Noise();
    return which == 0 ? rooms : noise;
}

const char* NameOf(int which) {
    return which == 0 ? "rooms" : "noise";
}

void BM_FullRender(benchmark::State& state) {
    const StateRows rows = StateRowsOf(MapOf(int(state.range(0))));
    const StateColours colours = TwoColourTable(0xFFFFFF, 0x646464);
    for (auto _ : state) {
        QImage picture = RenderPicture(rows, 1, colours);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.SetLabel(NameOf(int(state.range(0))));
}

void BM_AllRegionsAndFindings(benchmark::State& state) {
    const TTessvaleMap& map = MapOf(int(state.range(0)));
    ReachAnalysis analysis;
    for (auto _ : state) {
        analysis.analyse(StateRowsOf(map), map.tiles.cellBytes());
        benchmark::DoNotOptimize(analysis.findings().data());
    }
    state.counters["regions"] = double(analysis.regions().size());
    state.counters["findings"] = double(analysis.findings().size());
    state.SetLabel(NameOf(int(state.range(0))));
}

// A click: the region of a cell, and its cells as the overlay takes them.
void BM_OneRegionShown(benchmark::State& state) {
    const TTessvaleMap& map = MapOf(int(state.range(0)));
    ReachAnalysis analysis;
    analysis.analyse(StateRowsOf(map), map.tiles.cellBytes());
    std::size_t rects = 0;
    for (auto _ : state) {
        const int region = analysis.labels().regionAt(QPoint(kSide / 2 + 5, kSide / 2 + 5));
        const std::vector<QRect> cells = analysis.regionCells(region < 0 ? 0 : region);
        rects = cells.size();
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["runs"] = double(rects);
    state.SetLabel(NameOf(int(state.range(0))));
}

// The largest region's last cell in its top row: the far end of a walk from its anchor.
QPoint WalkEnd(const ReachAnalysis& analysis) {
    const Region& largest = analysis.regions()[0];
    const auto& runs = analysis.labels().runsOf(largest.bounds.top());
    const auto labels = analysis.labels().regionsOf(largest.bounds.top());
    for (std::size_t i = runs.size(); i-- > 0;) {
        if (labels[i] == 0) {
            return QPoint(runs[i].right, largest.bounds.top());
        }
    }
    return {};
}

// From near one corner to near the other.
void BM_WalkAcrossTheMap(benchmark::State& state) {
    const TTessvaleMap& map = MapOf(int(state.range(0)));
    ReachAnalysis analysis;
    analysis.analyse(StateRowsOf(map), map.tiles.cellBytes());
    // The largest region's first and last cells.
    const Region& largest = analysis.regions()[0];
    const QPoint from(largest.anchor.x, PictureRowOf(largest.anchor.y, kSide));
    const QPoint to = WalkEnd(analysis);
    ShortestWalk search;
    int steps = 0;
    for (auto _ : state) {
        const auto walk = search.find(analysis.cells(), from, to);
        steps = walk ? walk->steps() : -1;
        benchmark::DoNotOptimize(steps);
    }
    state.counters["steps"] = steps;
    state.SetLabel(NameOf(int(state.range(0))));
}

// A 10 x 10 brush stroke, then the analysis brought up to date from the rows it touched.
void BM_UpdateAfterStroke(benchmark::State& state) {
    MapDocument document(MapOf(int(state.range(0))));
    ReachAnalysis analysis;
    analysis.analyse(document);
    std::mt19937 random(5);
    bool wall = true;
    for (auto _ : state) {
        state.PauseTiming();
        const QRect cells(int(random() % (kSide - 10)), int(random() % (kSide - 10)), 10, 10);
        document.beginStroke();
        document.paintBlock(cells, wall ? PaintValue::Wall() : PaintValue::Open());
        document.endStroke();
        wall = !wall;
        state.ResumeTiming();
        analysis.update(document, cells);
        benchmark::DoNotOptimize(analysis.findings().data());
    }
    state.SetLabel(NameOf(int(state.range(0))));
}

// The same strokes with the Reach tool showing a walk across the whole map: the analysis
// brought up to date and the walk kept, or searched again where the stroke could change it.
void BM_WalkAfterStroke(benchmark::State& state) {
    MapDocument document(MapOf(int(state.range(0))));
    DocumentReach reach(document);
    ReachTool tool(document, reach);
    const ReachAnalysis& analysis = reach.analysis();
    const Region& largest = analysis.regions()[0];
    const QPoint from(largest.anchor.x, PictureRowOf(largest.anchor.y, kSide));
    const QPoint to = WalkEnd(analysis);
    tool.press(from, PaintValue::Open(), {});
    tool.press(to, PaintValue::Open(), Qt::ShiftModifier);
    std::mt19937 random(5);
    bool wall = true;
    int searched = 0, strokes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QRect cells(int(random() % (kSide - 10)), int(random() % (kSide - 10)), 10, 10);
        document.beginStroke();
        document.paintBlock(cells, wall ? PaintValue::Wall() : PaintValue::Open());
        document.endStroke();
        wall = !wall;
        const void* before = tool.walk() ? tool.walk()->cells.data() : nullptr;
        state.ResumeTiming();
        tool.refresh();
        benchmark::DoNotOptimize(tool.walk());
        state.PauseTiming();
        searched += !tool.walk() || tool.walk()->cells.data() != before;
        ++strokes;
        state.ResumeTiming();
    }
    state.counters["searched"] = double(searched) / std::max(strokes, 1);
    state.SetLabel(NameOf(int(state.range(0))));
}

BENCHMARK(BM_FullRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllRegionsAndFindings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneRegionShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkAcrossTheMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateAfterStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Many strokes each, so the few that send the walk round weigh as often as they come.
BENCHMARK(BM_WalkAfterStroke)->Arg(0)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkAfterStroke)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
