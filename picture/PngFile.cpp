#include "PngFile.h"

#include <spng.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace tessvale {
namespace {

constexpr std::int64_t kMaxSide = std::numeric_limits<std::int32_t>::max();
// Bytes gathered before they go to the sink: a map's PNG mostly fits in one write.
constexpr std::size_t kFlushBytes = std::size_t(1) << 20;
// zlib's quickest level: pictures of two colours in runs compress to nearly the same size at
// every level, and encoding time counts when thousands of maps are exported.
constexpr int kCompressionLevel = 1;

// Eight cell bytes of 0 or 1 (the first in the lowest byte) to one byte, the first cell in
// the highest bit: the multiplication moves byte k's bit to bit 63 - k, and no two partial
// products overlap, so nothing carries.
std::uint8_t PackEight(const std::uint8_t* cells) {
    std::uint64_t eight;
    std::memcpy(&eight, cells, 8);
    return std::uint8_t((eight * 0x8040201008040201ull) >> 56);
}

// One row of pixels: each cell's bit repeated zoom times, padded with 0 bits.
void PackRow(const std::uint8_t* cells, int width, int zoom, std::uint8_t* row,
             std::size_t rowBytes) {
    if (zoom == 1) {
        int x = 0;
        std::size_t i = 0;
        for (; x + 8 <= width; x += 8) {
            row[i++] = PackEight(cells + x);
        }
        if (x < width) {
            std::uint8_t tail[8] = {};
            std::copy(cells + x, cells + width, tail);
            row[i++] = PackEight(tail);
        }
        return;
    }
    std::fill_n(row, rowBytes, std::uint8_t{0});
    std::size_t bit = 0;
    for (int x = 0; x < width; ++x, bit += std::size_t(zoom)) {
        if (cells[x] == 0) {
            continue;
        }
        for (std::size_t b = bit; b < bit + std::size_t(zoom); ++b) {
            row[b >> 3] |= std::uint8_t(0x80u >> (b & 7));
        }
    }
}

spng_plte_entry PaletteEntry(TColor color) {
    return {std::uint8_t(color & 0xFF), std::uint8_t(color >> 8 & 0xFF),
            std::uint8_t(color >> 16 & 0xFF), 255};
}

// Gathers the library's output and forwards it to the sink. The library is C: an exception
// from the sink is kept here and thrown again once the library has returned.
struct Output {
    ByteSink& sink;
    std::vector<std::uint8_t> buffer;
    std::exception_ptr error;

    void flush() {
        sink.write(buffer.data(), buffer.size());
        buffer.clear();
    }
};

int WriteToOutput(spng_ctx*, void* user, void* data, std::size_t length) {
    auto* output = static_cast<Output*>(user);
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        output->buffer.insert(output->buffer.end(), bytes, bytes + length);
        if (output->buffer.size() >= kFlushBytes) {
            output->flush();
        }
        return 0;
    } catch (...) {
        output->error = std::current_exception();
        return SPNG_IO_ERROR;
    }
}

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

void Check(int result, const Output& output) {
    if (result == 0) {
        return;
    }
    if (output.error) {
        std::rethrow_exception(output.error);
    }
    if (result == SPNG_EMEM) {
        throw std::bad_alloc();
    }
    throw std::runtime_error(spng_strerror(result));
}

// Encodes a picture of width x height pixels of bitDepth: packRow(r, row, rowBytes) fills
// the packed pixels of cell row r, which stand for zoom rows of pixels.
template <typename PackCellRow>
void Encode(std::uint32_t width, std::uint32_t height, int zoom, std::uint8_t bitDepth,
            const spng_plte& plte, PackCellRow packRow, ByteSink& out) {
    const std::size_t rowBytes = (std::size_t(width) * bitDepth + 7) / 8;
    std::vector<std::uint8_t> row(rowBytes);

    Output output{out, {}, nullptr};
    output.buffer.reserve(std::min(kFlushBytes, rowBytes * height / 4 + 4096));
    const std::unique_ptr<spng_ctx, ContextFree> owner(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ctx* ctx = owner.get();
    if (ctx == nullptr) {
        throw std::bad_alloc();
    }
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = bitDepth;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;

    Check(spng_set_png_stream(ctx, WriteToOutput, &output), output);
    Check(spng_set_ihdr(ctx, &ihdr), output);
    Check(spng_set_plte(ctx, const_cast<spng_plte*>(&plte)), output);
    // Filters predict bytes from their neighbours, which means nothing for packed pixels;
    // the PNG recommendation for indexed images is none.
    Check(spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING), output);
    Check(spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, kCompressionLevel), output);
    Check(spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                            SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE),
          output);

    const auto cellRows = height / std::uint32_t(zoom);
    for (std::uint32_t r = 0; r < cellRows; ++r) {
        packRow(r, row.data(), rowBytes);
        for (int k = 0; k < zoom; ++k) {
            const int result = spng_encode_row(ctx, row.data(), rowBytes);
            // The last row finishes the file and is reported as the end of the image.
            Check(result == SPNG_EOI ? 0 : result, output);
        }
    }
    output.flush();
}

// The PNG index of each cell byte: that of its palette entry (byte & mask).
struct PngIndices {
    std::array<std::uint8_t, Palette::kMaxColours> ofEntry{};
    static_assert(Palette::kMaxColours == 16, "the SSSE3 packer looks entries up 16 at a time");
    std::uint8_t mask = 0;
    std::array<std::uint8_t, 256> ofByte{};
};

// The cells of a row at zoom 1 up to a multiple of 16, packed sixteen at a time: one shuffle
// looks up their indices, and one multiply-add joins each pair into a byte. Returns the cells
// done, 0 where the processor has no SSSE3.
using PackSixteensFunction = int (*)(const std::uint8_t* cells, int width,
                                     const PngIndices& indices, std::uint8_t* row);
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("ssse3"))) int PackSixteensSsse3(const std::uint8_t* cells, int width,
                                                       const PngIndices& indices,
                                                       std::uint8_t* row) {
    const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices.ofEntry.data()));
    const __m128i mask = _mm_set1_epi8(char(indices.mask));
    const __m128i firstTimes16 = _mm_set1_epi16(0x0110);  // each pair: first x 16 + second x 1
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + x));
        const __m128i index = _mm_shuffle_epi8(table, _mm_and_si128(bytes, mask));
        const __m128i pairs = _mm_maddubs_epi16(index, firstTimes16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x / 2), _mm_packus_epi16(pairs, pairs));
    }
    return x;
}
#endif

int PackNoSixteens(const std::uint8_t*, int, const PngIndices&, std::uint8_t*) {
    return 0;
}

PackSixteensFunction PackSixteens() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("ssse3")) {
        return PackSixteensSsse3;
    }
#endif
    return PackNoSixteens;
}

// One row of 4-bit pixels: each cell's index repeated zoom times, the first pixel in the
// high half of a byte, padded with 0.
void PackNibbleRow(const std::uint8_t* cells, int width, int zoom, const PngIndices& indices,
                   std::uint8_t* row, std::size_t rowBytes) {
    const std::array<std::uint8_t, 256>& indexOf = indices.ofByte;
    if (zoom == 1) {
        static const PackSixteensFunction packSixteens = PackSixteens();
        int x = packSixteens(cells, width, indices, row);
        std::size_t i = std::size_t(x) / 2;
        for (; x + 2 <= width; x += 2) {
            row[i++] = std::uint8_t(indexOf[cells[x]] << 4 | indexOf[cells[x + 1]]);
        }
        if (x < width) {
            row[i] = std::uint8_t(indexOf[cells[x]] << 4);
        }
        return;
    }
    std::fill_n(row, rowBytes, std::uint8_t{0});
    std::size_t pixel = 0;
    for (int x = 0; x < width; ++x) {
        const std::uint8_t index = indexOf[cells[x]];
        for (int k = 0; k < zoom; ++k, ++pixel) {
            row[pixel >> 1] |= std::uint8_t((pixel & 1) != 0 ? index : index << 4);
        }
    }
}

// The palette entries the cells use, a bit each: entry (byte & mask). Four accumulators, so
// that each cell costs a load and an OR that waits for no other.
std::uint32_t EntriesUsed(const std::uint8_t* cells, std::size_t count, std::uint8_t mask) {
    std::array<std::uint16_t, 256> bitOf{};
    for (std::size_t b = 0; b < bitOf.size(); ++b) {
        bitOf[b] = std::uint16_t(1u << (b & mask));
    }
    std::uint32_t used0 = 0, used1 = 0, used2 = 0, used3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        used0 |= bitOf[cells[i]];
        used1 |= bitOf[cells[i + 1]];
        used2 |= bitOf[cells[i + 2]];
        used3 |= bitOf[cells[i + 3]];
    }
    for (; i < count; ++i) {
        used0 |= bitOf[cells[i]];
    }
    return used0 | used1 | used2 | used3;
}

spng_plte_entry PaletteEntryOfRgb(QRgb colour) {
    return {std::uint8_t(qRed(colour)), std::uint8_t(qGreen(colour)), std::uint8_t(qBlue(colour)),
            255};
}

void CheckCellsFit(const std::uint8_t* cells, int width, int height, int zoom) {
    if (cells == nullptr || width <= 0 || height <= 0 || zoom <= 0) {
        throw std::invalid_argument("WritePng: the picture is empty");
    }
    if (std::int64_t(width) * zoom > kMaxSide || std::int64_t(height) * zoom > kMaxSide) {
        throw std::runtime_error("The picture is too large for a PNG file.");
    }
}

}  // namespace

bool FitsPng(const CellPicture& picture) {
    return std::int64_t(picture.width) * picture.zoom <= kMaxSide &&
           std::int64_t(picture.height) * picture.zoom <= kMaxSide;
}

bool FitsPng(const PaletteCellPicture& picture) {
    return FitsPng(CellPicture{picture.cells, picture.width, picture.height, picture.zoom});
}

void WritePng(const CellPicture& picture, ByteSink& out) {
    CheckCellsFit(picture.cells, picture.width, picture.height, picture.zoom);
    spng_plte plte{};
    plte.n_entries = 2;
    plte.entries[0] = PaletteEntry(picture.open);
    plte.entries[1] = PaletteEntry(picture.barrier);
    const auto width = std::uint32_t(picture.width * picture.zoom);
    const auto height = std::uint32_t(picture.height * picture.zoom);
    Encode(
        width, height, picture.zoom, 1, plte,
        [&picture](std::uint32_t r, std::uint8_t* row, std::size_t rowBytes) {
            const std::uint8_t* cells = picture.cells + std::size_t(r) * std::size_t(picture.width);
            PackRow(cells, picture.width, picture.zoom, row, rowBytes);
        },
        out);
}

void WritePng(const PaletteCellPicture& picture, PngPalette entries, ByteSink& out) {
    CheckCellsFit(picture.cells, picture.width, picture.height, picture.zoom);
    const std::uint8_t mask = picture.palette.indexMask();
    const std::uint32_t usedEntries =
        EntriesUsed(picture.cells, std::size_t(picture.width) * std::size_t(picture.height), mask);
    std::array<bool, Palette::kMaxColours> used{};
    int highest = -1;
    for (int i = 0; i < Palette::kMaxColours; ++i) {
        if ((usedEntries >> i & 1) != 0) {
            used[std::size_t(i)] = true;
            highest = i;
        }
    }

    // The PNG index of each palette entry, and the PNG's palette.
    PngIndices indices;
    indices.mask = mask;
    std::array<std::uint8_t, Palette::kMaxColours>& pngIndex = indices.ofEntry;
    spng_plte plte{};
    const int wholeCount = std::max(picture.palette.count, highest + 1);
    for (int i = 0; i < Palette::kMaxColours; ++i) {
        if (entries == PngPalette::Whole ? i < wholeCount : used[std::size_t(i)]) {
            pngIndex[std::size_t(i)] = std::uint8_t(plte.n_entries);
            plte.entries[plte.n_entries++] =
                PaletteEntryOfRgb(picture.palette.colours[std::size_t(i)]);
        }
    }
    for (int b = 0; b < 256; ++b) {
        indices.ofByte[std::size_t(b)] = pngIndex[std::size_t(b & mask)];
    }

    const auto width = std::uint32_t(picture.width * picture.zoom);
    const auto height = std::uint32_t(picture.height * picture.zoom);
    Encode(
        width, height, picture.zoom, 4, plte,
        [&](std::uint32_t r, std::uint8_t* row, std::size_t rowBytes) {
            const std::uint8_t* cells = picture.cells + std::size_t(r) * std::size_t(picture.width);
            PackNibbleRow(cells, picture.width, picture.zoom, indices, row, rowBytes);
        },
        out);
}

}  // namespace tessvale
