#include "MapPicture.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Errors.h"
#include "SystemMemory.h"

namespace tessvale {
namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// The eight cells from cells[x] in the lanes of a register.
__attribute__((target("avx2"))) inline __m256i EightLanes(const std::uint8_t* cells, int x) {
    std::uint64_t eight;
    std::memcpy(&eight, cells + x, 8);
    return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(std::int64_t(eight)));
}

__attribute__((target("avx2"))) inline void Store(QRgb* line, int x, __m256i pixels) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + x), pixels);
}

// Eight pixels a step, each cell byte widened to a lane. Two colours: the lane's lowest bit,
// shifted into its sign bit, picks one. More: the lane indexes the palette's first eight
// colours held in a register, and beyond eight, bit 3 picks between the two halves.
__attribute__((target("avx2"))) void DrawPaletteRowAvx2(const std::uint8_t* cells, int width,
                                                        const Palette& palette, QRgb* line) {
    const auto* colours = reinterpret_cast<const __m256i*>(palette.colours.data());
    const __m256i low = _mm256_loadu_si256(colours);
    const __m256i high = _mm256_loadu_si256(colours + 1);
    const int mask = palette.indexMask();
    int x = 0;
    if (mask == 1) {
        const __m256 open = _mm256_castsi256_ps(_mm256_set1_epi32(int(palette.colours[0])));
        const __m256 barrier = _mm256_castsi256_ps(_mm256_set1_epi32(int(palette.colours[1])));
        for (; x + 8 <= width; x += 8) {
            const __m256 pick = _mm256_castsi256_ps(_mm256_slli_epi32(EightLanes(cells, x), 31));
            Store(line, x, _mm256_castps_si256(_mm256_blendv_ps(open, barrier, pick)));
        }
    } else if (mask == 7) {
        for (; x + 8 <= width; x += 8) {
            Store(line, x, _mm256_permutevar8x32_epi32(low, EightLanes(cells, x)));
        }
    } else {
        for (; x + 8 <= width; x += 8) {
            const __m256i lanes = EightLanes(cells, x);
            const __m256 fromLow = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low, lanes));
            const __m256 fromHigh = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high, lanes));
            const __m256 pick = _mm256_castsi256_ps(_mm256_slli_epi32(lanes, 28));
            Store(line, x, _mm256_castps_si256(_mm256_blendv_ps(fromLow, fromHigh, pick)));
        }
    }
    DrawPaletteRowPortable(cells + x, width - x, palette, line + x);
}

void DrawRowAvx2(const std::uint8_t* cells, int width, QRgb open, QRgb barrier, QRgb* line) {
    DrawPaletteRowAvx2(cells, width, MakePalette({open, barrier}), line);
}
#endif

const PaletteRowFunction drawRow = [] {
    const PaletteRowFunction avx2 = DrawPaletteRowAvx2IfSupported();
    return avx2 != nullptr ? avx2 : DrawPaletteRowPortable;
}();

}  // namespace

void DrawPaletteRowPortable(const std::uint8_t* cells, int width, const Palette& palette,
                            QRgb* line) {
    const std::uint8_t mask = palette.indexMask();
    if (mask == 1) {
        const QRgb open = palette.colours[0];
        const QRgb difference = open ^ palette.colours[1];
        // Branch-free, so the compiler turns it into vector code.
        for (int x = 0; x < width; ++x) {
            line[x] = open ^ (difference & (0u - QRgb(cells[x] & 1)));
        }
        return;
    }
    const QRgb* colours = palette.colours.data();
    for (int x = 0; x < width; ++x) {
        line[x] = colours[cells[x] & mask];
    }
}

PaletteRowFunction DrawPaletteRowAvx2IfSupported() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();  // this may run before main, before the library's own set-up
    return __builtin_cpu_supports("avx2") ? DrawPaletteRowAvx2 : nullptr;
#else
    return nullptr;
#endif
}

DrawRowFunction DrawRowAvx2IfSupported() {
#if defined(__x86_64__) && defined(__GNUC__)
    return DrawPaletteRowAvx2IfSupported() != nullptr ? DrawRowAvx2 : nullptr;
#else
    return nullptr;
#endif
}

PictureCells PictureCellsOf(const TTessvaleMap& map) {
    return CellsInPictureOrder(map, [](const TTile& tile) { return std::uint8_t(tile.blocked); });
}

// Large pictures sit in memory aligned for transparent huge pages: the first touch of a
// fresh 100 MB picture then costs a few dozen page faults instead of tens of thousands.
QImage NewPicture(std::int64_t width, std::int64_t height) {
    // QImage counts its bytes in a signed 32-bit figure per line and in qsizetype overall.
    constexpr std::int64_t kMaxSide = std::numeric_limits<int>::max() / 4;
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide ||
        !FitsInMemory(std::uint64_t(width) * std::uint64_t(height) * 4)) {
        throw EOutOfMemory();
    }
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
    // Below glibc's largest mmap threshold malloc recycles freed pictures, which is quicker.
    constexpr std::uint64_t kLargePicture = std::uint64_t(32) << 20;
    if (bytes < kLargePicture) {
        QImage picture(int(width), int(height), QImage::Format_RGB32);
        if (picture.isNull() && bytes > 0) {
            throw EOutOfMemory();
        }
        return picture;
    }
    void* pixels = AllocateInHugePages(std::size_t(bytes));
    if (pixels == nullptr) {
        throw EOutOfMemory();
    }
    QImage picture(
        static_cast<uchar*>(pixels), int(width), int(height), qsizetype(width) * 4,
        QImage::Format_RGB32, [](void* memory) { std::free(memory); }, pixels);
    if (picture.isNull()) {
        std::free(pixels);
        throw EOutOfMemory();
    }
    return picture;
}

void DrawPicture(const std::uint8_t* cells, int width, int height, int zoom, const Palette& palette,
                 QImage& picture) {
    DrawCellRect(cells, width, zoom, palette, QRect(0, 0, width, height), picture);
}

// Per row of cells, its first scan line is filled and copied to the other lines of the row.
void DrawCellRect(const std::uint8_t* cells, int width, int zoom, const Palette& palette,
                  const QRect& cellRect, QImage& picture) {
    if (cellRect.isEmpty()) {
        return;
    }
    const std::uint8_t mask = palette.indexMask();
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
            drawRow(row, count, palette, line);
            continue;
        }
        for (int x = 0; x < count; ++x) {
            std::fill_n(line + qsizetype(x) * zoom, zoom, palette.colours[row[x] & mask]);
        }
        for (int k = 1; k < zoom; ++k) {
            std::memcpy(reinterpret_cast<uchar*>(line) + k * stride, line, segmentBytes);
        }
    }
}

QImage RenderPicture(const std::uint8_t* cells, int width, int height, int zoom,
                     const Palette& palette) {
    if (width <= 0 || height <= 0) {
        return QImage();
    }
    QImage picture = NewPicture(std::int64_t(zoom) * width, std::int64_t(zoom) * height);
    DrawPicture(cells, width, height, zoom, palette, picture);
    return picture;
}

}  // namespace tessvale
