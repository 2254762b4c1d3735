#pragma once

// Reading back the pictures the program writes: little-endian fields, 24-bit BMP files,
// and how far two pictures are apart.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tessvale::testing {

template <class Byte>
std::uint32_t Le16(const std::vector<Byte>& bytes, std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8;
}

template <class Byte>
std::uint32_t Le32(const std::vector<Byte>& bytes, std::size_t at) {
    return Le16(bytes, at) | Le16(bytes, at + 2) << 16;
}

// The picture in an uncompressed 24-bit BMP file, bottom row first, as a reader of the
// format sees it; every header field is checked on the way. A null picture if the file is
// not such a BMP.
template <class Byte>
QImage ReadBmp24(const std::vector<Byte>& file) {
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
        ADD_FAILURE() << "not a BMP file";
        return QImage();
    }
    const int width = int(Le32(file, 18)), height = int(Le32(file, 22));
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    EXPECT_EQ(Le32(file, 2), file.size());
    EXPECT_EQ(Le32(file, 6), 0u) << "both reserved words";
    EXPECT_EQ(Le32(file, 10), 54u);
    EXPECT_EQ(Le32(file, 14), 40u);
    EXPECT_EQ(Le16(file, 26), 1u);
    EXPECT_EQ(Le16(file, 28), 24u);
    EXPECT_EQ(Le32(file, 30), 0u);
    EXPECT_EQ(Le32(file, 34), stride * std::size_t(height));
    for (std::size_t at = 38; at < 54; at += 4) {
        EXPECT_EQ(Le32(file, at), 0u) << "header offset " << at;
    }
    if (width <= 0 || height <= 0 || file.size() != 54 + stride * std::size_t(height)) {
        ADD_FAILURE() << "file size";
        return QImage();
    }
    QImage image(width, height, QImage::Format_RGB32);
    int badPadding = 0;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(file.data()) + 54 +
                          stride * std::size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
        }
        for (std::size_t pad = std::size_t(width) * 3; pad < stride; ++pad) {
            badPadding += row[pad] != 0;
        }
    }
    EXPECT_EQ(badPadding, 0) << "row padding must be zero";
    return image;
}

// The largest difference of any channel of any pixel; pictures of other sizes are apart
// by more than any channel can be.
inline int MaxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return 256;
    }
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

}  // namespace tessvale::testing
