// Rendering a 1024 x 1024 map, its new picture included, against allocating a pixel buffer
// of the same size and filling it with one colour, at zoom 1 and zoom 5.
//
// Drawing a 2048 x 2048 map in place from its states, in the two-colour view, the types view
// and the heights view, at zoom 1 and 5: the product's own drawers, as the editor and the
// exporter call them; and the heights' shading, worked out once a map.

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cmath>
#include <random>

#include "HeightShading.h"
#include "HeightsPicture.h"
#include "MapPicture.h"
#include "StateColours.h"
#include "uGatPort2.h"

namespace {

using namespace tessvale;

constexpr TColor kOpen = 0xFFFFFF, kBarrier = 0x646464;

// A map of side x side cells, its states (held as the map holds them, bottom row first) of
// every kind at random: the drawers' work does not depend on which.
struct RandomStates {
    explicit RandomStates(int side) {
        map.width = side;
        map.height = side;
        map.tiles = TTileset(side, side);
        std::mt19937 generator{unsigned(side)};
        std::uint8_t* states = map.tiles.states();
        for (std::size_t i = 0; i < std::size_t(side) * std::size_t(side); ++i) {
            states[i] = std::uint8_t(generator());
        }
    }
    StateRows rows() const { return StateRowsOf(map); }

    TTessvaleMap map;
};

constexpr int kSide = 1024;

const RandomStates& Map1024() {
    static const RandomStates map(kSide);
    return map;
}

void BM_AllocateAndFill(benchmark::State& state) {
    const int side = kSide * int(state.range(0));
    for (auto _ : state) {
        QImage picture(side, side, QImage::Format_RGB32);
        picture.fill(qRgb(100, 100, 100));
        benchmark::DoNotOptimize(picture.constBits());
    }
}

void BM_RenderPicture(benchmark::State& state) {
    const int zoom = int(state.range(0));
    const StateColours colours = TwoColourTable(kOpen, kBarrier);
    for (auto _ : state) {
        QImage picture = RenderPicture(Map1024().rows(), zoom, colours);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

// A colour change: the picture keeps its size and is drawn over in place.
void BM_DrawPictureInPlace(benchmark::State& state) {
    const int zoom = int(state.range(0));
    const StateColours colours = TwoColourTable(kOpen, kBarrier);
    QImage picture = NewPicture(std::int64_t(kSide) * zoom, std::int64_t(kSide) * zoom);
    for (auto _ : state) {
        DrawPicture(Map1024().rows(), zoom, colours, picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

constexpr int kLargeSide = 2048;

enum class View { TwoColour, Types, Heights };

// The large map with hills: heights on a few waves, so that the shading has slopes to light.
const RandomStates& Map2048() {
    static const RandomStates map = [] {
        RandomStates random(kLargeSide);
        for (int y = 0; y < kLargeSide; ++y) {
            for (int x = 0; x < kLargeSide; ++x) {
                const float ground = float(20 * std::sin(x / 37.0) * std::cos(y / 23.0));
                random.map.tiles[std::size_t(x)][std::size_t(y)].values =
                    std::array<std::uint32_t, 4>{std::bit_cast<std::uint32_t>(ground),
                                                 std::bit_cast<std::uint32_t>(ground + 0.5f),
                                                 std::bit_cast<std::uint32_t>(ground - 0.5f),
                                                 std::bit_cast<std::uint32_t>(ground)};
            }
        }
        return random;
    }();
    return map;
}

void BM_Draw2048(benchmark::State& state, View view) {
    const RandomStates& map = Map2048();
    const int zoom = int(state.range(0));
    QImage picture = NewPicture(std::int64_t(kLargeSide) * zoom, std::int64_t(kLargeSide) * zoom);
    if (view == View::Heights) {
        const HeightShading shading(map.map);
        const HeightsCover cover = HeightsCoverOf(kOpen, kBarrier);
        const QRect all(0, 0, kLargeSide, kLargeSide);
        for (auto _ : state) {
            DrawHeightsRect(map.rows(), shading, zoom, cover, all, picture);
            benchmark::DoNotOptimize(picture.constBits());
            benchmark::ClobberMemory();
        }
        return;
    }
    const StateColours colours =
        view == View::Types ? CellTypesTable(kOpen, kBarrier) : TwoColourTable(kOpen, kBarrier);
    for (auto _ : state) {
        DrawPicture(map.rows(), zoom, colours, picture);
        benchmark::DoNotOptimize(picture.constBits());
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(BM_Draw2048, two_colour, View::TwoColour)
    ->Arg(1)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Draw2048, types, View::Types)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Draw2048, heights, View::Heights)
    ->Arg(1)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond);

// The heights view's ground of the 2048 x 2048 map, as a map's first picture in the view
// works it out.
void BM_HeightShading2048(benchmark::State& state) {
    const RandomStates& map = Map2048();
    for (auto _ : state) {
        const HeightShading shading(map.map);
        benchmark::DoNotOptimize(shading.row(0));
    }
}
BENCHMARK(BM_HeightShading2048)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AllocateAndFill)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPicture)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPictureInPlace)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
