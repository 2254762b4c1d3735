// Rendering a 1024 x 1024 map, its new picture included, against allocating a pixel buffer
// of the same size and filling it with one colour, at zoom 1 and zoom 5.

#include <benchmark/benchmark.h>

#include <random>

#include "MapPicture.h"

namespace {

using namespace tessvale;

constexpr int kSide = 1024;

const PictureCells& RandomCells() {
    static const PictureCells cells = [] {
        PictureCells random(std::size_t(kSide) * kSide);
        std::mt19937 generator(1);
        for (auto& cell : random) {
            cell = generator() % 4 == 0 ? 1 : 0;
        }
        return random;
    }();
    return cells;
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
    for (auto _ : state) {
        QImage picture =
            RenderPicture(RandomCells().data(), kSide, kSide, zoom, 0xFFFFFF, 0x646464);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

// A colour change: the picture keeps its size and is drawn over in place.
void BM_DrawPictureInPlace(benchmark::State& state) {
    const int zoom = int(state.range(0));
    QImage picture = NewPicture(std::int64_t(kSide) * zoom, std::int64_t(kSide) * zoom);
    for (auto _ : state) {
        DrawPicture(RandomCells().data(), kSide, kSide, zoom, 0xFFFFFF, 0x646464, picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

BENCHMARK(BM_AllocateAndFill)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPicture)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPictureInPlace)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
