#include "PngFile.h"

#include <spng.h>

#include "Rgb32Rows.h"
#include "VectorPaths.h"

#if TESSVALE_AVX2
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

#include "Cancellation.h"

namespace tessvale {
namespace {

constexpr std::int64_t kMaxSide = std::numeric_limits<std::int32_t>::max();
// Bytes gathered before they go to the sink: a map's PNG mostly fits in one write.
constexpr std::size_t kFlushBytes = std::size_t(1) << 20;
// zlib's quickest level: pictures of two colours in runs compress to nearly the same size at
// every level, and encoding time counts when thousands of maps are exported.
constexpr int kCompressionLevel = 1;

constexpr std::uint64_t kOnes = 0x0101010101010101u;

// Eight states (the first in the lowest byte) as bytes of 1 for a barrier and 0 otherwise. A
// barrier's low three bits xor 1 to 0; adding 7 sets bit 3 of each byte they leave above 0,
// and no byte carries into the next.
std::uint64_t BarrierBytes(std::uint64_t states) {
    const std::uint64_t differ = (states & kOnes * cellstate::kClass) ^ kOnes;
    return ~(differ + kOnes * 7) >> 3 & kOnes;
}

// Eight bytes of 0 or 1 (the first in the lowest byte) to one byte, the first in the highest
// bit: the multiplication moves byte k's bit to bit 63 - k, and no two partial products
// overlap, so nothing carries.
std::uint8_t PackEight(std::uint64_t bits) {
    return std::uint8_t((bits * 0x8040201008040201ull) >> 56);
}

std::uint8_t PackEightStates(const std::uint8_t* states) {
    std::uint64_t eight;
    std::memcpy(&eight, states, 8);
    return PackEight(BarrierBytes(eight));
}

// One row of pixels: each barrier's bit repeated zoom times, padded with 0 bits.
void PackRow(const std::uint8_t* states, int width, int zoom, std::uint8_t* row,
             std::size_t rowBytes) {
    if (zoom == 1) {
        int x = 0;
        std::size_t i = 0;
        for (; x + 8 <= width; x += 8) {
            row[i++] = PackEightStates(states + x);
        }
        if (x < width) {
            std::uint8_t tail[8] = {};  // state 0 is open ground: bit 0
            std::copy(states + x, states + width, tail);
            row[i++] = PackEightStates(tail);
        }
        return;
    }
    std::fill_n(row, rowBytes, std::uint8_t{0});
    std::size_t bit = 0;
    for (int x = 0; x < width; ++x, bit += std::size_t(zoom)) {
        if (!StateIsBarrier(states[x])) {
            continue;
        }
        for (std::size_t b = bit; b < bit + std::size_t(zoom); ++b) {
            row[b >> 3] |= std::uint8_t(0x80u >> (b & 7));
        }
    }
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
        if (r % 64 == 0) {
            ThrowIfCancelled();
        }
        packRow(r, row.data(), rowBytes);
        for (int k = 0; k < zoom; ++k) {
            const int result = spng_encode_row(ctx, row.data(), rowBytes);
            // The last row finishes the file and is reported as the end of the image.
            Check(result == SPNG_EOI ? 0 : result, output);
        }
    }
    output.flush();
}

// The palette of a 4-bit PNG and the index each state takes in it.
struct PngIndices {
    spng_plte plte{};
    std::array<std::uint8_t, 256> ofState{};
    // Where the table's entries are those of a state's low bits (mask, at most 15), the PNG
    // index of each entry, for the packer of sixteen states at a time; otherwise mask is 0xFF.
    std::uint8_t mask = 0xFF;
    std::array<std::uint8_t, 16> ofEntry{};
};

// The cells of a row at zoom 1 up to a multiple of 16, packed sixteen at a time: one shuffle
// looks up their indices, and one multiply-add joins each pair into a byte. Returns the cells
// done, 0 where the processor has no SSSE3.
using PackSixteensFunction = int (*)(const std::uint8_t* states, int width,
                                     const PngIndices& indices, std::uint8_t* row);
// Compiled where the other vector paths chosen at run time are (VectorPaths.h).
#if TESSVALE_AVX2
__attribute__((target("ssse3"))) int PackSixteensSsse3(const std::uint8_t* states, int width,
                                                       const PngIndices& indices,
                                                       std::uint8_t* row) {
    const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices.ofEntry.data()));
    const __m128i mask = _mm_set1_epi8(char(indices.mask));
    const __m128i firstTimes16 = _mm_set1_epi16(0x0110);  // each pair: first x 16 + second x 1
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(states + x));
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
#if TESSVALE_AVX2
    if (__builtin_cpu_supports("ssse3")) {
        return PackSixteensSsse3;
    }
#endif
    return PackNoSixteens;
}

// One row of 4-bit pixels: each state's index repeated zoom times, the first pixel in the
// high half of a byte, padded with 0.
void PackNibbleRow(const std::uint8_t* states, int width, int zoom, const PngIndices& indices,
                   std::uint8_t* row, std::size_t rowBytes) {
    const std::array<std::uint8_t, 256>& indexOf = indices.ofState;
    if (zoom == 1) {
        static const PackSixteensFunction packSixteens = PackSixteens();
        int x = indices.mask <= 15 ? packSixteens(states, width, indices, row) : 0;
        std::size_t i = std::size_t(x) / 2;
        for (; x + 2 <= width; x += 2) {
            row[i++] = std::uint8_t(indexOf[states[x]] << 4 | indexOf[states[x + 1]]);
        }
        if (x < width) {
            row[i] = std::uint8_t(indexOf[states[x]] << 4);
        }
        return;
    }
    std::fill_n(row, rowBytes, std::uint8_t{0});
    std::size_t pixel = 0;
    for (int x = 0; x < width; ++x) {
        const std::uint8_t index = indexOf[states[x]];
        for (int k = 0; k < zoom; ++k, ++pixel) {
            row[pixel >> 1] |= std::uint8_t((pixel & 1) != 0 ? index : index << 4);
        }
    }
}

// The entries the states use, a bit each. Four accumulators, so that each cell costs a load
// and an OR that waits for no other.
std::uint32_t EntriesUsed(const std::uint8_t* states, std::size_t count,
                          const std::array<std::uint8_t, 256>& entryOf) {
    std::array<std::uint16_t, 256> bitOf{};
    for (std::size_t s = 0; s < bitOf.size(); ++s) {
        bitOf[s] = std::uint16_t(1u << entryOf[s]);
    }
    std::uint32_t used0 = 0, used1 = 0, used2 = 0, used3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        used0 |= bitOf[states[i]];
        used1 |= bitOf[states[i + 1]];
        used2 |= bitOf[states[i + 2]];
        used3 |= bitOf[states[i + 3]];
    }
    for (; i < count; ++i) {
        used0 |= bitOf[states[i]];
    }
    return used0 | used1 | used2 | used3;
}

// Over every row; rows that lie next to each other in memory, as a map's do, in one go.
std::uint32_t EntriesUsed(const StateRows& states, const std::array<std::uint8_t, 256>& entryOf) {
    const auto width = std::size_t(states.width);
    if (states.stride == std::ptrdiff_t(width) || states.stride == -std::ptrdiff_t(width)) {
        const std::uint8_t* first = states.stride > 0 ? states.top : states.row(states.height - 1);
        return EntriesUsed(first, width * std::size_t(states.height), entryOf);
    }
    std::uint32_t used = 0;
    for (int r = 0; r < states.height; ++r) {
        used |= EntriesUsed(states.row(r), width, entryOf);
    }
    return used;
}

spng_plte_entry PaletteEntryOf(QRgb colour) {
    return {std::uint8_t(qRed(colour)), std::uint8_t(qGreen(colour)), std::uint8_t(qBlue(colour)),
            255};
}

// The table's entries (PngFile.h): their colours, and the entry of each state.
struct TableEntries {
    std::array<QRgb, 16> colours{};
    int count = 0;
    std::array<std::uint8_t, 256> ofState{};
    std::uint8_t mask = 0xFF;  // the low bits that pick the entry, or 0xFF
};

TableEntries EntriesOf(const StateColours& colours) {
    TableEntries entries;
    for (int mask : {0, 1, 3, 7, 15}) {
        bool depends = true;
        for (int s = 0; s < 256 && depends; ++s) {
            depends = colours[std::size_t(s)] == colours[std::size_t(s & mask)];
        }
        if (!depends) {
            continue;
        }
        entries.count = mask + 1;
        entries.mask = std::uint8_t(mask);
        std::copy_n(colours.begin(), entries.count, entries.colours.begin());
        for (int s = 0; s < 256; ++s) {
            entries.ofState[std::size_t(s)] = std::uint8_t(s & mask);
        }
        return entries;
    }
    for (int s = 0; s < 256; ++s) {
        const QRgb colour = colours[std::size_t(s)];
        const QRgb* first = entries.colours.data();
        const QRgb* end = first + entries.count;
        const QRgb* found = std::find(first, end, colour);
        if (found == end) {
            if (entries.count == int(entries.colours.size())) {
                throw std::invalid_argument("WritePng: more than 16 colours");
            }
            entries.colours[std::size_t(entries.count++)] = colour;
        }
        entries.ofState[std::size_t(s)] = std::uint8_t(found - first);
    }
    return entries;
}

PngIndices IndicesOf(const StatePicture& picture, PngPalette kind) {
    const TableEntries entries = EntriesOf(picture.colours);
    const std::uint32_t used =
        kind == PngPalette::Whole ? ~0u : EntriesUsed(picture.states, entries.ofState);
    PngIndices indices;
    std::array<std::uint8_t, 16> pngIndex{};
    for (int i = 0; i < entries.count; ++i) {
        if ((used >> i & 1) != 0) {
            pngIndex[std::size_t(i)] = std::uint8_t(indices.plte.n_entries);
            indices.plte.entries[indices.plte.n_entries++] =
                PaletteEntryOf(entries.colours[std::size_t(i)]);
        }
    }
    for (int s = 0; s < 256; ++s) {
        indices.ofState[std::size_t(s)] = pngIndex[entries.ofState[std::size_t(s)]];
    }
    indices.mask = entries.mask;
    indices.ofEntry = pngIndex;
    return indices;
}

// The two-colour PNG's palette: open ground, then barriers. Its index is whether a state is
// a barrier, so the colours must say no more than that.
spng_plte TwoColourPlte(const StateColours& colours) {
    for (int s = 0; s < 256; ++s) {
        if (colours[std::size_t(s)] != colours[StateIsBarrier(std::uint8_t(s)) ? 1 : 0]) {
            throw std::invalid_argument("WritePng: the colours are not of the two-colour view");
        }
    }
    spng_plte plte{};
    plte.n_entries = 2;
    plte.entries[0] = PaletteEntryOf(colours[0]);
    plte.entries[1] = PaletteEntryOf(colours[1]);
    return plte;
}

void CheckPictureFits(const StatePicture& picture) {
    const StateRows& states = picture.states;
    if (states.top == nullptr || states.width <= 0 || states.height <= 0 || picture.zoom <= 0) {
        throw std::invalid_argument("WritePng: the picture is empty");
    }
    if (!FitsPng(picture)) {
        throw std::runtime_error("The picture is too large for a PNG file.");
    }
}

}  // namespace

bool FitsPng(const StatePicture& picture) {
    return std::int64_t(picture.states.width) * picture.zoom <= kMaxSide &&
           std::int64_t(picture.states.height) * picture.zoom <= kMaxSide;
}

void WritePng(const StatePicture& picture, PngPalette entries, ByteSink& out) {
    CheckPictureFits(picture);
    const StateRows& states = picture.states;
    const int zoom = picture.zoom;
    const auto width = std::uint32_t(states.width * zoom);
    const auto height = std::uint32_t(states.height * zoom);
    if (entries == PngPalette::TwoColour) {
        Encode(
            width, height, zoom, 1, TwoColourPlte(picture.colours),
            [&](std::uint32_t r, std::uint8_t* row, std::size_t rowBytes) {
                PackRow(states.row(int(r)), states.width, zoom, row, rowBytes);
            },
            out);
        return;
    }
    const PngIndices indices = IndicesOf(picture, entries);
    Encode(
        width, height, zoom, 4, indices.plte,
        [&](std::uint32_t r, std::uint8_t* row, std::size_t rowBytes) {
            PackNibbleRow(states.row(int(r)), states.width, zoom, indices, row, rowBytes);
        },
        out);
}

namespace {

// The pixels of a row up to a multiple of 4 as red, green and blue bytes, four at a time with
// one shuffle; each step stores four bytes beyond its twelve, which the row must have room for.
// Returns the pixels done, 0 where the processor has no SSSE3.
using RgbFoursFunction = std::uint32_t (*)(const QRgb* pixels, std::uint32_t width,
                                           std::uint8_t* row);
#if TESSVALE_AVX2
__attribute__((target("ssse3"))) std::uint32_t RgbFoursSsse3(const QRgb* pixels,
                                                             std::uint32_t width,
                                                             std::uint8_t* row) {
    // QRgb's bytes in memory are blue, green, red, alpha.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::uint32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 3 * std::size_t(x)),
                         _mm_shuffle_epi8(four, order));
    }
    return x;
}
#endif

std::uint32_t NoRgbFours(const QRgb*, std::uint32_t, std::uint8_t*) {
    return 0;
}

RgbFoursFunction RgbFours() {
#if TESSVALE_AVX2
    if (__builtin_cpu_supports("ssse3")) {
        return RgbFoursSsse3;
    }
#endif
    return NoRgbFours;
}

// Room a row of RGB bytes needs beyond its pixels for RgbFours' stores.
constexpr std::size_t kRgbSlack = 4;

// A row of RGB32 pixels as the PNG's red, green and blue bytes.
void ToRgbBytes(const QRgb* pixels, std::uint32_t width, std::uint8_t* row) {
    static const RgbFoursFunction rgbFours = RgbFours();
    for (std::uint32_t x = rgbFours(pixels, width, row); x < width; ++x) {
        row[3 * x] = std::uint8_t(qRed(pixels[x]));
        row[3 * x + 1] = std::uint8_t(qGreen(pixels[x]));
        row[3 * x + 2] = std::uint8_t(qBlue(pixels[x]));
    }
}

}  // namespace

// Rows unfiltered: the library's filters go a byte at a time, and cost more than the deflate
// saves by them (on a shaded relief of 400 x 400 cells, the Sub filter's file is about a
// quarter smaller and a third slower to make).
void WriteRgbPng(int width, int height, int rowsPerBand, const RgbBandDrawer& draw, ByteSink& out) {
    if (width <= 0 || height <= 0 || rowsPerBand <= 0) {
        throw std::invalid_argument("WriteRgbPng: the picture is empty");
    }
    const auto columns = std::uint32_t(width);
    const std::size_t rowBytes = std::size_t(columns) * 3;
    std::vector<std::uint8_t> row(rowBytes + kRgbSlack);
    std::vector<QRgb> band(std::size_t(columns) * std::size_t(rowsPerBand));
    Output output{out, {}, nullptr};
    output.buffer.reserve(std::min(kFlushBytes, rowBytes * std::size_t(height) / 4 + 4096));
    const std::unique_ptr<spng_ctx, ContextFree> owner(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ctx* ctx = owner.get();
    if (ctx == nullptr) {
        throw std::bad_alloc();
    }
    spng_ihdr ihdr{};
    ihdr.width = columns;
    ihdr.height = std::uint32_t(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    Check(spng_set_png_stream(ctx, WriteToOutput, &output), output);
    Check(spng_set_ihdr(ctx, &ihdr), output);
    Check(spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING), output);
    Check(spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, kCompressionLevel), output);
    Check(spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                            SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE),
          output);
    for (int top = 0; top < height; top += rowsPerBand) {
        if (top % 64 < rowsPerBand) {
            ThrowIfCancelled();
        }
        const int count = std::min(rowsPerBand, height - top);
        draw(top, count, band.data());
        for (int k = 0; k < count; ++k) {
            ToRgbBytes(band.data() + std::size_t(k) * columns, columns, row.data());
            const int result = spng_encode_row(ctx, row.data(), rowBytes);
            // The last row finishes the file and is reported as the end of the image.
            Check(result == SPNG_EOI ? 0 : result, output);
        }
    }
    output.flush();
}

void WriteRgbPng(const QImage& picture, ByteSink& out) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        throw std::invalid_argument("WriteRgbPng: the picture is empty");
    }
    const auto bytes = std::size_t(picture.width()) * sizeof(QRgb);
    WriteRgbPng(
        picture.width(), picture.height(), 1,
        [&](int top, int, QRgb* band) {
            const QImage line = Rgb32Rows(picture, top, 1);
            std::memcpy(band, line.constScanLine(0), bytes);
        },
        out);
}

}  // namespace tessvale
