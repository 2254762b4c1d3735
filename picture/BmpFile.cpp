#include "BmpFile.h"

#include <algorithm>
#include <stdexcept>
#include <vector>
#include "Cancellation.h"
#include "Rgb32Rows.h"

namespace tessvale {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;
// Output handed to the sink per call: large enough that the call overhead vanishes, small
// enough that the working copy stays a small fraction of any picture worth worrying about.
constexpr std::uint64_t kBlockBytes = 1 << 20;

// Rows of 24-bit pixels are padded to a whole number of 32-bit words.
std::uint64_t rowStride(int width) {
    return (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
}

void put16(std::uint8_t*& p, std::uint16_t value) {
    *p++ = static_cast<std::uint8_t>(value);
    *p++ = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t*& p, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        *p++ = static_cast<std::uint8_t>(value >> shift);
    }
}

void rgb32ToBgr(const QRgb* source, int width, std::uint8_t* target) {
    for (int x = 0; x < width; ++x) {
        const QRgb pixel = source[x];
        target[0] = static_cast<std::uint8_t>(qBlue(pixel));
        target[1] = static_cast<std::uint8_t>(qGreen(pixel));
        target[2] = static_cast<std::uint8_t>(qRed(pixel));
        target += 3;
    }
}

}  // namespace

std::optional<std::uint32_t> BmpFileSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    // Both factors are below 2^33 and 2^31, so the product cannot wrap in 64 bits.
    const std::uint64_t size = rowStride(width) * static_cast<std::uint64_t>(height) + kPixelOffset;
    if (size > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(size);
}

void WriteBmp(const QImage& image, ByteSink& out) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        throw std::invalid_argument("WriteBmp: the picture is empty");
    }
    const int width = image.width();
    const int height = image.height();
    const std::optional<std::uint32_t> fileSize = BmpFileSize(width, height);
    if (!fileSize) {
        throw std::runtime_error("The picture is too large for a BMP file.");
    }
    const std::uint64_t stride = rowStride(width);

    std::uint8_t header[kPixelOffset];
    std::uint8_t* p = header;
    *p++ = 'B';
    *p++ = 'M';
    put32(p, *fileSize);
    put16(p, 0);
    put16(p, 0);
    put32(p, kPixelOffset);
    put32(p, kInfoHeaderSize);
    put32(p, static_cast<std::uint32_t>(width));
    put32(p, static_cast<std::uint32_t>(height));  // positive: bottom row first
    put16(p, 1);                                   // planes
    put16(p, 24);                                  // bits per pixel
    put32(p, 0);                                   // no compression
    put32(p, *fileSize - kPixelOffset);
    put32(p, 0);  // horizontal resolution
    put32(p, 0);  // vertical resolution
    put32(p, 0);  // colours used
    put32(p, 0);  // important colours
    out.write(header, sizeof header);

    const int rowsPerBlock =
        static_cast<int>(std::clamp<std::uint64_t>(kBlockBytes / stride, 1, height));
    // Zeroed once: the pixel loop never touches the padding at the end of each row.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(stride * rowsPerBlock));
    for (int bottom = height; bottom > 0;) {
        ThrowIfCancelled();
        const int count = std::min(rowsPerBlock, bottom);
        bottom -= count;
        const QImage rows = Rgb32Rows(image, bottom, count);
        for (int i = 0; i < count; ++i) {
            rgb32ToBgr(reinterpret_cast<const QRgb*>(rows.constScanLine(count - 1 - i)), width,
                       block.data() + i * stride);
        }
        out.write(block.data(), static_cast<std::size_t>(stride * count));
    }
}

}  // namespace tessvale
