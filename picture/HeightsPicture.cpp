#include "HeightsPicture.h"

#include "VectorPaths.h"

#if TESSVALE_AVX2
#include <immintrin.h>
#endif

#include <QVarLengthArray>
#include <algorithm>
#include <cstring>

#include "CellTypeColours.h"
#include "MapPicture.h"

namespace tessvale {
namespace {

// How much of the ground a cover hides, in 256ths.
constexpr std::uint32_t kWallCover = 154;  // about 60 %
constexpr std::uint32_t kTintCover = 102;  // about 40 %

#if TESSVALE_AVX2
// Eight pixels a step: the ground's channels widened to 16 bits, weighed by the state's keep,
// its cover's colour added, narrowed again.
__attribute__((target("avx2"))) void DrawHeightsRowAvx2(const std::uint8_t* states,
                                                        const QRgb* ground, int width,
                                                        const HeightsCover& cover, QRgb* line,
                                                        const std::uint8_t* next) {
    const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cover.keep.data()));
    const __m256i addLow =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cover.addLow.data()));
    const __m256i addHigh =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cover.addHigh.data()));
    const __m256i zero = _mm256_setzero_si256();
    // Rows of states lie backwards in memory, which the processor does not read ahead by
    // itself: the row to come is asked for as this one goes.
    const std::uint8_t* ahead = next != nullptr ? next : states;
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        if (x % 64 == 0) {
            __builtin_prefetch(ahead + x, 0, 1);
        }
        std::uint64_t eight;
        std::memcpy(&eight, states + x, 8);
        const __m256i classes = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(std::int64_t(eight)));
        const __m256i k = _mm256_permutevar8x32_epi32(keep, classes);
        const __m256i lo = _mm256_permutevar8x32_epi32(addLow, classes);
        const __m256i hi = _mm256_permutevar8x32_epi32(addHigh, classes);
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ground + x));
        // Per 128-bit lane: pixels 0, 1 in the low unpack and 2, 3 in the high one.
        const __m256i first = _mm256_unpacklo_epi8(pixels, zero);
        const __m256i second = _mm256_unpackhi_epi8(pixels, zero);
        const __m256i keepFirst = _mm256_unpacklo_epi32(k, k);
        const __m256i keepSecond = _mm256_unpackhi_epi32(k, k);
        const __m256i addFirst = _mm256_unpacklo_epi32(lo, hi);
        const __m256i addSecond = _mm256_unpackhi_epi32(lo, hi);
        const __m256i outFirst =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(first, keepFirst), addFirst), 8);
        const __m256i outSecond = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(second, keepSecond), addSecond), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + x),
                            _mm256_packus_epi16(outFirst, outSecond));
    }
    DrawHeightsRowPortable(states + x, ground + x, width - x, cover, line + x, nullptr);
}
#endif

}  // namespace

HeightsCover HeightsCoverOf(TColor open, TColor barrier) {
    HeightsCover cover;
    for (std::uint8_t c = 0; c < 8; ++c) {
        const std::uint32_t amount = c == 1 ? kWallCover : c == 3 || c == 5 ? kTintCover : 0;
        const QRgb colour = CellClassColour(c, open, barrier);
        const std::uint32_t keep = 256 - amount;
        cover.keep[c] = keep | keep << 16;
        cover.addLow[c] =
            std::uint32_t(qBlue(colour)) * amount | (std::uint32_t(qGreen(colour)) * amount) << 16;
        // The ground's alpha (255) weighed by keep and the cover's by amount: 255 again.
        cover.addHigh[c] = std::uint32_t(qRed(colour)) * amount | (255u * amount) << 16;
    }
    return cover;
}

QRgb CoveredPixel(QRgb ground, std::uint8_t state, const HeightsCover& cover) {
    const std::size_t c = state & cellstate::kClass;
    const std::uint32_t keep = cover.keep[c] & 0xFFFF;
    const auto channel = [keep](std::uint32_t value, std::uint32_t add) {
        return (value * keep + (add & 0xFFFF)) >> 8;
    };
    return channel(qBlue(ground), cover.addLow[c]) |
           channel(qGreen(ground), cover.addLow[c] >> 16) << 8 |
           channel(qRed(ground), cover.addHigh[c]) << 16 |
           channel(qAlpha(ground), cover.addHigh[c] >> 16) << 24;
}

void DrawHeightsRowPortable(const std::uint8_t* states, const QRgb* ground, int width,
                            const HeightsCover& cover, QRgb* line, const std::uint8_t*) {
    for (int x = 0; x < width; ++x) {
        line[x] = CoveredPixel(ground[x], states[x], cover);
    }
}

HeightsRowFunction DrawHeightsRowAvx2IfSupported() {
#if TESSVALE_AVX2
    __builtin_cpu_init();  // this may run before main
    return __builtin_cpu_supports("avx2") ? DrawHeightsRowAvx2 : nullptr;
#else
    return nullptr;
#endif
}

namespace {

const HeightsRowFunction drawRow = [] {
    const HeightsRowFunction avx2 = DrawHeightsRowAvx2IfSupported();
    return avx2 != nullptr ? avx2 : DrawHeightsRowPortable;
}();

// Each colour of from, zoom times, or at zoom 3 and above the pairs of a cell's corners, the
// first half and the rest of its pixels. The zooms the editor shows are written out, so the
// compiler stores whole runs instead of looping over a count.
template <int Zoom>
void ExpandFixed(const QRgb* from, int count, bool pairs, QRgb* line) {
    constexpr int kHalf = Zoom / 2;
    for (int x = 0; x < count; ++x) {
        const QRgb first = pairs ? from[2 * x] : from[x];
        const QRgb second = pairs ? from[2 * x + 1] : first;
        QRgb* cell = line + std::size_t(x) * Zoom;
        for (int k = 0; k < kHalf; ++k) {
            cell[k] = first;
        }
        for (int k = kHalf; k < Zoom; ++k) {
            cell[k] = second;
        }
    }
}

void Expand(const QRgb* from, int count, int zoom, bool pairs, QRgb* line) {
    switch (zoom) {
        case 2:
            return ExpandFixed<2>(from, count, pairs, line);
        case 3:
            return ExpandFixed<3>(from, count, pairs, line);
        case 4:
            return ExpandFixed<4>(from, count, pairs, line);
        case 5:
            return ExpandFixed<5>(from, count, pairs, line);
        default:
            break;
    }
    const int half = pairs ? zoom / 2 : zoom;
    for (int x = 0; x < count; ++x) {
        QRgb* cell = line + std::size_t(x) * std::size_t(zoom);
        std::fill_n(cell, half, pairs ? from[2 * x] : from[x]);
        std::fill_n(cell + half, zoom - half, pairs ? from[2 * x + 1] : from[x]);
    }
}

}  // namespace

// Per row of cells the states are put over the ground (or over the corners, two a cell) a row
// at a time by the row drawer, widened into its first scan line (at zoom 3 and above the first
// of each half) and copied to the other lines.
void DrawHeightsRect(const StateRows& states, const HeightShading& shading, int zoom,
                     const HeightsCover& cover, const QRect& cellRect, QImage& picture) {
    if (cellRect.isEmpty()) {
        return;
    }
    const qsizetype stride = picture.bytesPerLine();
    DrawHeightsRows(states, shading, zoom, cover, cellRect,
                    picture.bits() + qsizetype(cellRect.top()) * zoom * stride, stride);
}

void DrawHeightsRows(const StateRows& states, const HeightShading& shading, int zoom,
                     const HeightsCover& cover, const QRect& cellRect, uchar* topLine,
                     qsizetype stride) {
    if (cellRect.isEmpty()) {
        return;
    }
    const int first = cellRect.left();
    const int count = cellRect.width();
    const auto segmentBytes = std::size_t(count) * std::size_t(zoom) * sizeof(QRgb);
    const int half = zoom / 2;
    const auto copyDown = [&](QRgb* from, int lines) {
        for (int k = 1; k < lines; ++k) {
            std::memcpy(reinterpret_cast<uchar*>(from) + k * stride, from, segmentBytes);
        }
    };
    // The covered colours of a row, and at zoom 3 and above the states twice each, for the
    // corners' pairs.
    // On the stack for a painting step's few cells.
    QVarLengthArray<QRgb, 256> covered(zoom == 1 ? 0 : qsizetype(count) * 2);
    // Without the corners' shading made, every cell is one colour at any zoom.
    const bool corners = zoom >= 3 && shading.hasCorners();
    QVarLengthArray<std::uint8_t, 256> twice(corners ? qsizetype(count) * 2 : 0);
    for (int r = cellRect.top(); r <= cellRect.bottom(); ++r) {
        const std::uint8_t* row = states.row(r) + first;
        uchar* firstLine = topLine + qsizetype(r - cellRect.top()) * zoom * stride;
        auto* line = reinterpret_cast<QRgb*>(firstLine) + qsizetype(first) * zoom;
        if (zoom == 1) {
            // The row after the next is asked for: that of the next row is on its way by then.
            const int ahead = r + 2;
            drawRow(row, shading.row(r) + first, count, cover, line,
                    ahead <= cellRect.bottom() ? states.row(ahead) + first : nullptr);
            continue;
        }
        if (!corners) {
            drawRow(row, shading.row(r) + first, count, cover, covered.data(), nullptr);
            Expand(covered.data(), count, zoom, false, line);
            copyDown(line, zoom);
            continue;
        }
        for (int x = 0; x < count; ++x) {
            twice[2 * x] = twice[2 * x + 1] = row[x];
        }
        auto* lowerLine = reinterpret_cast<QRgb*>(reinterpret_cast<uchar*>(line) + half * stride);
        drawRow(twice.data(), shading.upperCorners(r) + 2 * first, 2 * count, cover, covered.data(),
                nullptr);
        Expand(covered.data(), count, zoom, true, line);
        drawRow(twice.data(), shading.lowerCorners(r) + 2 * first, 2 * count, cover, covered.data(),
                nullptr);
        Expand(covered.data(), count, zoom, true, lowerLine);
        copyDown(line, half);
        copyDown(lowerLine, zoom - half);
    }
}

QImage RenderHeightsPicture(const StateRows& states, const HeightShading& shading, int zoom,
                            const HeightsCover& cover) {
    if (states.width <= 0 || states.height <= 0) {
        return QImage();
    }
    QImage picture =
        NewPicture(std::int64_t(zoom) * states.width, std::int64_t(zoom) * states.height);
    DrawHeightsRect(states, shading, zoom, cover, QRect(0, 0, states.width, states.height),
                    picture);
    return picture;
}

}  // namespace tessvale
