#include "PngFile.h"

#include <spng.h>

#include <algorithm>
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

}  // namespace

bool FitsPng(const CellPicture& picture) {
    return std::int64_t(picture.width) * picture.zoom <= kMaxSide &&
           std::int64_t(picture.height) * picture.zoom <= kMaxSide;
}

void WritePng(const CellPicture& picture, ByteSink& out) {
    if (picture.cells == nullptr || picture.width <= 0 || picture.height <= 0 ||
        picture.zoom <= 0) {
        throw std::invalid_argument("WritePng: the picture is empty");
    }
    if (!FitsPng(picture)) {
        throw std::runtime_error("The picture is too large for a PNG file.");
    }
    const auto width = std::uint32_t(picture.width * picture.zoom);
    const auto height = std::uint32_t(picture.height * picture.zoom);
    const std::size_t rowBytes = (std::size_t(width) + 7) / 8;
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
    ihdr.bit_depth = 1;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    plte.n_entries = 2;
    plte.entries[0] = PaletteEntry(picture.open);
    plte.entries[1] = PaletteEntry(picture.barrier);

    Check(spng_set_png_stream(ctx, WriteToOutput, &output), output);
    Check(spng_set_ihdr(ctx, &ihdr), output);
    Check(spng_set_plte(ctx, &plte), output);
    // Filters predict bytes from their neighbours, which means nothing for packed pixels;
    // the PNG recommendation for indexed images is none.
    Check(spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING), output);
    Check(spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, kCompressionLevel), output);
    Check(spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                            SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE),
          output);

    const std::uint8_t* cells = picture.cells;
    for (int r = 0; r < picture.height; ++r, cells += picture.width) {
        PackRow(cells, picture.width, picture.zoom, row.data(), rowBytes);
        for (int k = 0; k < picture.zoom; ++k) {
            const int result = spng_encode_row(ctx, row.data(), rowBytes);
            // The last row finishes the file and is reported as the end of the image.
            Check(result == SPNG_EOI ? 0 : result, output);
        }
    }
    output.flush();
}

}  // namespace tessvale
