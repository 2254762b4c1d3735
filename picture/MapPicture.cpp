#include "MapPicture.h"

#include "VectorPaths.h"

#if TESSVALE_AVX2
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Cancellation.h"
#include "Errors.h"
#include "SystemMemory.h"

namespace tessvale {
namespace {

#if TESSVALE_AVX2
// The eight states from states[x] in the lanes of a register.
__attribute__((target("avx2"))) inline __m256i EightLanes(const std::uint8_t* states, int x) {
    std::uint64_t eight;
    std::memcpy(&eight, states + x, 8);
    return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(std::int64_t(eight)));
}

__attribute__((target("avx2"))) inline void Store(QRgb* line, int x, __m256i pixels) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + x), pixels);
}

// The pixels of eight states, widened to lanes, for each kind of table. A table of the low
// three bits is held in one register and indexed by the lane (the permute looks at those
// bits only); of the low four, two registers and bit 3 picks between them.
struct LowThreeBits {
    __m256i eight;
    __attribute__((target("avx2"))) __m256i operator()(__m256i lanes) const {
        return _mm256_permutevar8x32_epi32(eight, lanes);
    }
};

struct LowFourBits {
    __m256i low, high;
    __attribute__((target("avx2"))) __m256i operator()(__m256i lanes) const {
        const __m256 fromLow = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low, lanes));
        const __m256 fromHigh = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high, lanes));
        const __m256 pick = _mm256_castsi256_ps(_mm256_slli_epi32(lanes, 28));
        return _mm256_castps_si256(_mm256_blendv_ps(fromLow, fromHigh, pick));
    }
};

// Eight pixels a step, and every 64 states the memory is asked for those of a row to come at
// the same place: where rows lie backwards in memory, as a map's do, the processor would not
// read them ahead by itself. Returns the states done.
template <class Pixels>
__attribute__((target("avx2"))) inline int DrawEights(const std::uint8_t* states, int width,
                                                      const std::uint8_t* next, QRgb* line,
                                                      Pixels pixels) {
    const std::uint8_t* ahead = next != nullptr ? next : states;
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        __builtin_prefetch(ahead + x, 0, 1);
        for (int k = x; k < x + 64; k += 8) {
            Store(line, k, pixels(EightLanes(states, k)));
        }
    }
    for (; x + 8 <= width; x += 8) {
        Store(line, x, pixels(EightLanes(states, x)));
    }
    return x;
}

__attribute__((target("avx2"))) void DrawStateRowAvx2(const std::uint8_t* states, int width,
                                                      const RowColours& colours, QRgb* line,
                                                      const std::uint8_t* next) {
    const auto* table = colours.colours->data();
    const auto* halves = reinterpret_cast<const __m256i*>(table);
    int x = 0;
    if (colours.lowBits == 3) {
        x = DrawEights(states, width, next, line, LowThreeBits{_mm256_loadu_si256(halves)});
    } else if (colours.lowBits == 4) {
        x = DrawEights(states, width, next, line,
                       LowFourBits{_mm256_loadu_si256(halves), _mm256_loadu_si256(halves + 1)});
    }
    // Any other table is looked up a state at a time: on AMD's Zen 3 plain loads are quicker
    // than a gather.
    DrawStateRowPortable(states + x, width - x, colours, line + x, nullptr);
}
#endif

// How far ahead of the row being drawn the drawer asks for states.
constexpr int kRowsAhead = 2;

const StateRowFunction drawRow = [] {
    const StateRowFunction avx2 = DrawStateRowAvx2IfSupported();
    return avx2 != nullptr ? avx2 : DrawStateRowPortable;
}();

bool DependsOnlyOn(const StateColours& colours, int mask) {
    for (int s = 0; s < 256; ++s) {
        if (colours[std::size_t(s)] != colours[std::size_t(s & mask)]) {
            return false;
        }
    }
    return true;
}

}  // namespace

RowColours RowColoursOf(const StateColours& colours) {
    RowColours row{&colours, 8, -1};
    if (DependsOnlyOn(colours, 7)) {
        row.lowBits = 3;
        for (int value = 0; value < 8 && row.singled < 0; ++value) {
            const QRgb other = colours[std::size_t((value + 1) & 7)];
            bool singled = colours[std::size_t(value)] != other;
            for (int k = 0; k < 8 && singled; ++k) {
                singled = k == value || colours[std::size_t(k)] == other;
            }
            if (singled) {
                row.singled = value;
            }
        }
    } else if (DependsOnlyOn(colours, 15)) {
        row.lowBits = 4;
    }
    return row;
}

void DrawStateRowPortable(const std::uint8_t* states, int width, const RowColours& colours,
                          QRgb* line, const std::uint8_t*) {
    const StateColours& table = *colours.colours;
    if (colours.singled >= 0) {
        const auto value = std::uint8_t(colours.singled);
        const QRgb other = table[std::size_t((value + 1) & 7)];
        const QRgb difference = other ^ table[value];
        // Branch-free, so the compiler turns it into vector code.
        for (int x = 0; x < width; ++x) {
            line[x] = other ^ (difference & (0u - QRgb((states[x] & 7) == value)));
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        line[x] = table[states[x]];
    }
}

StateRowFunction DrawStateRowAvx2IfSupported() {
#if TESSVALE_AVX2
    __builtin_cpu_init();  // this may run before main, before the library's own set-up
    return __builtin_cpu_supports("avx2") ? DrawStateRowAvx2 : nullptr;
#else
    return nullptr;
#endif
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

void DrawPicture(const StateRows& states, int zoom, const StateColours& colours, QImage& picture) {
    DrawCellRect(states, zoom, colours, QRect(0, 0, states.width, states.height), picture);
}

// Per row of cells, its first scan line is filled and copied to the other lines of the row.
void DrawCellRect(const StateRows& states, int zoom, const StateColours& colours,
                  const QRect& cellRect, QImage& picture) {
    if (cellRect.isEmpty()) {
        return;
    }
    // Only the row drawer of zoom 1 needs the table looked at.
    const RowColours rowColours = zoom == 1 ? RowColoursOf(colours) : RowColours{&colours};
    const int first = cellRect.left();
    const int count = cellRect.width();
    const auto segmentBytes = std::size_t(count) * std::size_t(zoom) * sizeof(QRgb);
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    for (int r = cellRect.top(); r <= cellRect.bottom(); ++r) {
        if (r % 64 == 0) {
            ThrowIfCancelled();
        }
        const std::uint8_t* row = states.row(r) + first;
        uchar* firstLine = bits + qsizetype(r) * zoom * stride;
        auto* line = reinterpret_cast<QRgb*>(firstLine) + qsizetype(first) * zoom;
        if (zoom == 1) {
            // The row after the next is asked for: that of the next row is on its way by then.
            const int ahead = r + kRowsAhead;
            drawRow(row, count, rowColours, line,
                    ahead <= cellRect.bottom() ? states.row(ahead) + first : nullptr);
            continue;
        }
        for (int x = 0; x < count; ++x) {
            std::fill_n(line + qsizetype(x) * zoom, zoom, colours[row[x]]);
        }
        for (int k = 1; k < zoom; ++k) {
            std::memcpy(reinterpret_cast<uchar*>(line) + k * stride, line, segmentBytes);
        }
    }
}

QImage RenderPicture(const StateRows& states, int zoom, const StateColours& colours) {
    if (states.width <= 0 || states.height <= 0) {
        return QImage();
    }
    QImage picture =
        NewPicture(std::int64_t(zoom) * states.width, std::int64_t(zoom) * states.height);
    DrawPicture(states, zoom, colours, picture);
    return picture;
}

}  // namespace tessvale
