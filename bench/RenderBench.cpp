// RenderMap of a 1024 x 1024 map, its new picture included, against allocating a pixel
// buffer of the same size and filling it with one colour, at zoom 1 and zoom 5.

#include <benchmark/benchmark.h>

#include "EditorBench.h"

namespace {

using tessvale::TfInterface;

void BM_AllocateAndFill(benchmark::State& state) {
    const int side = 1024 * int(state.range(0));
    for (auto _ : state) {
        QImage picture(side, side, QImage::Format_RGB32);
        picture.fill(qRgb(100, 100, 100));
        benchmark::DoNotOptimize(picture.constBits());
    }
}

void BM_RenderMap(benchmark::State& state) {
    TfInterface window;
    tessvale::bench::ShowMapIn(window, 1024, 1024, int(state.range(0)));
    for (auto _ : state) {
        QImage picture = window.RenderMap();
        benchmark::DoNotOptimize(picture.constBits());
    }
}

// A colour change: the picture keeps its size and is drawn over in place.
void BM_ShowMapSameSize(benchmark::State& state) {
    TfInterface window;
    tessvale::bench::ShowMapIn(window, 1024, 1024, int(state.range(0)));
    for (auto _ : state) {
        window.ShowMap();
        benchmark::DoNotOptimize(window.mapImage.constBits());
    }
}

BENCHMARK(BM_AllocateAndFill)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMap)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMapSameSize)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tessvale::bench::RunWithApplication(argc, argv);
}
