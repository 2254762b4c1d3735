#include "BmpFile.h"
#include "PictureFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tessvale {
namespace {

// Every pixel different in each channel from its neighbours, so that a flipped picture,
// swapped channels or a shifted row all show.
QImage Patterned(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(
                x, y,
                qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 71 + 3) & 255, (x * y + 19) & 255));
        }
    }
    return image;
}

std::vector<std::uint8_t> Bmp(const QImage& image) {
    MemorySink sink;
    WriteBmp(image, sink);
    return sink.bytes();
}

// Checks the whole file against the picture, reading it as a BMP reader would.
void ExpectBmpOf(const QImage& image, const std::vector<std::uint8_t>& file) {
    const QImage read = tessvale::testing::ReadBmp24(file);
    ASSERT_EQ(read.size(), image.size());
    EXPECT_EQ(tessvale::testing::MaxDifference(read, image.convertToFormat(QImage::Format_RGB32)),
              0);
}

TEST(BmpFileTest, WritesHeadersPixelsAndPadding) {
    // Widths with each amount of padding; the last picture takes several output blocks.
    const struct {
        int width, height;
    } cases[] = {{30, 30}, {7, 3}, {1, 1}, {2, 5}, {4, 2}, {700, 1200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const QImage image = Patterned(c.width, c.height);
        ExpectBmpOf(image, Bmp(image));
    }
}

TEST(BmpFileTest, OtherFormatsWriteAsTheirRgb32Conversion) {
    // Tall enough for several blocks, so that each block's conversion is checked.
    const QImage source = Patterned(301, 2500);
    const QImage::Format formats[] = {QImage::Format_ARGB32, QImage::Format_RGB888,
                                      QImage::Format_Indexed8, QImage::Format_RGB16,
                                      QImage::Format_Mono};
    for (const QImage::Format format : formats) {
        SCOPED_TRACE(format);
        const QImage image = source.convertToFormat(format);
        EXPECT_EQ(Bmp(image), Bmp(image.convertToFormat(QImage::Format_RGB32)));
    }
}

struct RecordingSink : ByteSink {
    void write(const void*, std::size_t size) override {
        total += size;
        largest = std::max(largest, size);
        ++calls;
    }
    std::size_t total = 0;
    std::size_t largest = 0;
    int calls = 0;
};

TEST(BmpFileTest, HandsThePixelsOverInBoundedBlocks) {
    RecordingSink sink;
    WriteBmp(Patterned(1000, 1500), sink);
    EXPECT_EQ(sink.total, 54u + 3000 * 1500);
    EXPECT_LE(sink.largest, 1u << 20);
    EXPECT_GT(sink.calls, 4);
}

TEST(BmpFileTest, FileSizeFitsOrIsRefused) {
    const struct {
        int width, height;
        std::optional<std::uint32_t> size;
    } cases[] = {
        {1, 1, 58},
        {7, 3, 54 + 24 * 3},
        {30, 30, 54 + 92 * 30},
        {4, 357913936, 4294967286u},  // 12-byte rows: the tallest that fits
        {4, 357913937, std::nullopt},
        {1431655746, 1, 4294967294u},  // the widest single row that fits
        {1431655747, 1, std::nullopt},
        {65536, 65536, std::nullopt},
        {INT_MAX, INT_MAX, std::nullopt},
        {0, 5, std::nullopt},
        {5, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(BmpFileSize(c.width, c.height), c.size);
    }
}

TEST(BmpFileTest, RefusesATooLargePictureBeforeWritingOrReadingIt) {
    // Only the first row exists: a writer that touched the pixels before refusing would read
    // far outside it.
    const int side = 40000;
    std::vector<uchar> firstRow(side * 4);
    const QImage huge(firstRow.data(), side, side, side * 4, QImage::Format_RGB32);
    ASSERT_FALSE(huge.isNull());

    RecordingSink sink;
    try {
        WriteBmp(huge, sink);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The picture is too large for a BMP file.");
    }
    EXPECT_EQ(sink.calls, 0);
}

TEST(BmpFileTest, RefusesAnEmptyPicture) {
    RecordingSink sink;
    EXPECT_THROW(WriteBmp(QImage(), sink), std::invalid_argument);
    EXPECT_EQ(sink.calls, 0);
}

}  // namespace
}  // namespace tessvale
