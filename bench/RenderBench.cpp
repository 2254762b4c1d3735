// Rendering a 1024 x 1024 map, its new picture included, against allocating a pixel buffer
// of the same size and filling it with one colour, at zoom 1 and zoom 5.
//
// Drawing a 2048 x 2048 map in place, in the types view's palette, in the two-colour palette
// and with the two-colour drawer as it was before drawers took a palette, side by side:
// the types view should take at most 1.3 times the two-colour view, and the two-colour view
// at most 1.05 times the previous drawer.

#include <benchmark/benchmark.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <random>

#include "CellTypeColours.h"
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

// The two-colour drawer before drawers took a palette, as it was, compiled as MapPicture.cpp
// is (-O3).
namespace previous {

__attribute__((optimize("O3"))) void DrawRowPortable(const std::uint8_t* cells, int width,
                                                     QRgb open, QRgb barrier, QRgb* line) {
    const QRgb difference = open ^ barrier;
    for (int x = 0; x < width; ++x) {
        line[x] = open ^ (difference & (0u - QRgb(cells[x])));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"), optimize("O3"))) void DrawRowAvx2(const std::uint8_t* cells,
                                                                 int width, QRgb open, QRgb barrier,
                                                                 QRgb* line) {
    const __m256 openLanes = _mm256_castsi256_ps(_mm256_set1_epi32(int(open)));
    const __m256 barrierLanes = _mm256_castsi256_ps(_mm256_set1_epi32(int(barrier)));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, cells + x, 8);
        const __m256i lanes = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(std::int64_t(eight)));
        const __m256 pick = _mm256_castsi256_ps(_mm256_slli_epi32(lanes, 31));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + x),
                            _mm256_castps_si256(_mm256_blendv_ps(openLanes, barrierLanes, pick)));
    }
    DrawRowPortable(cells + x, width - x, open, barrier, line + x);
}
#endif

const DrawRowFunction drawRow = [] {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return DrawRowAvx2;
    }
#endif
    return DrawRowPortable;
}();

__attribute__((optimize("O3"))) void DrawCellRect(const std::uint8_t* cells, int width, int zoom,
                                                  TColor openColor, TColor barrierColor,
                                                  const QRect& cellRect, QImage& picture) {
    if (cellRect.isEmpty()) {
        return;
    }
    const QRgb open = ToQRgb(openColor);
    const QRgb barrier = ToQRgb(barrierColor);
    const int first = cellRect.left();
    const int count = cellRect.width();
    const auto segmentBytes = std::size_t(count) * std::size_t(zoom) * sizeof(QRgb);
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    for (int r = cellRect.top(); r <= cellRect.bottom(); ++r) {
        const std::uint8_t* row = cells + qsizetype(r) * width + first;
        uchar* firstLine = bits + qsizetype(r) * zoom * stride;
        auto* line = reinterpret_cast<QRgb*>(firstLine) + qsizetype(first) * zoom;
        if (zoom == 1) {
            drawRow(row, count, open, barrier, line);
            continue;
        }
        for (int x = 0; x < count; ++x) {
            std::fill_n(line + qsizetype(x) * zoom, zoom, row[x] ? barrier : open);
        }
        for (int k = 1; k < zoom; ++k) {
            std::memcpy(reinterpret_cast<uchar*>(line) + k * stride, line, segmentBytes);
        }
    }
}

}  // namespace previous

constexpr int kLargeSide = 2048;
constexpr TColor kOpen = 0xFFFFFF, kBarrier = 0x646464;

// Classes below `classes`, at random: the drawers' work does not depend on which.
PictureCells LargeCells(unsigned classes) {
    PictureCells cells(std::size_t(kLargeSide) * kLargeSide);
    std::mt19937 generator(2);
    for (auto& cell : cells) {
        cell = std::uint8_t(generator() % classes);
    }
    return cells;
}

const PictureCells& LargeTwoColourCells() {
    static const PictureCells cells = LargeCells(2);
    return cells;
}

const PictureCells& LargeTypeCells() {
    static const PictureCells cells = LargeCells(kCellClassCount);
    return cells;
}

enum class Drawer { PreviousTwoColour, TwoColour, Types };

void BM_Draw2048(benchmark::State& state, Drawer drawer) {
    const int zoom = int(state.range(0));
    QImage picture = NewPicture(std::int64_t(kLargeSide) * zoom, std::int64_t(kLargeSide) * zoom);
    const QRect all(0, 0, kLargeSide, kLargeSide);
    const Palette types = CellTypesPalette(kOpen, kBarrier);
    for (auto _ : state) {
        switch (drawer) {
            case Drawer::PreviousTwoColour:
                previous::DrawCellRect(LargeTwoColourCells().data(), kLargeSide, zoom, kOpen,
                                       kBarrier, all, picture);
                break;
            case Drawer::TwoColour:
                DrawPicture(LargeTwoColourCells().data(), kLargeSide, kLargeSide, zoom, kOpen,
                            kBarrier, picture);
                break;
            case Drawer::Types:
                DrawPicture(LargeTypeCells().data(), kLargeSide, kLargeSide, zoom, types, picture);
                break;
        }
        benchmark::DoNotOptimize(picture.constBits());
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(BM_Draw2048, previous_two_colour, Drawer::PreviousTwoColour)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Draw2048, two_colour, Drawer::TwoColour)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Draw2048, types, Drawer::Types)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AllocateAndFill)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPicture)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPictureInPlace)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
