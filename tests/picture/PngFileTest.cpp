#include "PngFile.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <QBuffer>
#include <QImageReader>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "CellTypeColours.h"
#include "Errors.h"
#include "MapPicture.h"
#include "PictureFile.h"
#include "RandomCells.h"
#include "TempDir.h"

namespace tessvale {
namespace {

using testing::RandomCells;

using Bytes = std::vector<std::uint8_t>;

Bytes Png(const CellPicture& picture) {
    MemorySink sink;
    WritePng(picture, sink);
    return sink.bytes();
}

struct Decoded {
    spng_ihdr ihdr{};
    spng_plte plte{};
    QImage pixels;  // Format_RGB32
};

// Decodes with libspng, which checks every chunk's CRC and the zlib checksum on the way.
Decoded DecodeWithSpng(const Bytes& file) {
    Decoded decoded;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    EXPECT_EQ(spng_get_ihdr(ctx, &decoded.ihdr), 0);
    EXPECT_EQ(spng_get_plte(ctx, &decoded.plte), 0);
    std::size_t size = 0;
    EXPECT_EQ(spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size), 0);
    std::vector<std::uint8_t> rgb(size);
    EXPECT_EQ(spng_decode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_RGB8, 0), 0);
    spng_ctx_free(ctx);

    const int width = int(decoded.ihdr.width), height = int(decoded.ihdr.height);
    if (rgb.size() != std::size_t(width) * height * 3) {
        ADD_FAILURE() << "decoded size";
        return decoded;
    }
    decoded.pixels = QImage(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = rgb.data() + std::size_t(y) * width * 3;
        auto* out = reinterpret_cast<QRgb*>(decoded.pixels.scanLine(y));
        for (int x = 0; x < width; ++x, in += 3) {
            out[x] = qRgb(in[0], in[1], in[2]);
        }
    }
    return decoded;
}

QImage DecodeWithQt(const Bytes& file) {
    QByteArray data(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "png");
    const QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << reader.errorString().toStdString();
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(PngFileTest, DecodesToTheRenderedPictureAtEveryZoom) {
    // Widths around whole bytes of pixels, and zooms that make rows end inside a byte.
    const struct {
        int width, height, zoom;
    } cases[] = {{1, 1, 1}, {7, 3, 1}, {8, 2, 1}, {9, 5, 1},  {17, 4, 1}, {64, 33, 1},
                 {3, 2, 2}, {5, 4, 3}, {9, 2, 5}, {10, 3, 8}, {3, 3, 13}, {6, 2, 16}};
    const TColor open = 0xFFFFFF, barrier = 0x646464;
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " zoom " << c.zoom);
        const PictureCells cells = RandomCells(c.width, c.height, seed++);
        const Bytes file = Png({cells.data(), c.width, c.height, c.zoom, open, barrier});
        const QImage expected =
            RenderPicture(cells.data(), c.width, c.height, c.zoom, open, barrier);

        const Decoded decoded = DecodeWithSpng(file);
        EXPECT_EQ(decoded.ihdr.bit_depth, 1);
        EXPECT_EQ(decoded.ihdr.color_type, SPNG_COLOR_TYPE_INDEXED);
        EXPECT_EQ(decoded.ihdr.interlace_method, SPNG_INTERLACE_NONE);
        EXPECT_EQ(decoded.plte.n_entries, 2u);
        EXPECT_EQ(decoded.pixels, expected);
        EXPECT_EQ(DecodeWithQt(file), expected);
    }
}

TEST(PngFileTest, PaletteHoldsTheOpenThenTheBarrierColour) {
    const struct {
        TColor open, barrier;
    } cases[] = {{0xFFFFFF, 0x646464}, {0x0000FF, 0xFF0000}, {0x123456, 0x123456}, {0, 0x00FF00}};
    const PictureCells cells = {0, 1, 1, 0, 1, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.open << " " << c.barrier);
        const Decoded decoded = DecodeWithSpng(Png({cells.data(), 3, 2, 1, c.open, c.barrier}));
        ASSERT_EQ(decoded.plte.n_entries, 2u);
        for (int i = 0; i < 2; ++i) {
            const TColor color = i == 0 ? c.open : c.barrier;
            EXPECT_EQ(decoded.plte.entries[i].red, color & 0xFF);
            EXPECT_EQ(decoded.plte.entries[i].green, color >> 8 & 0xFF);
            EXPECT_EQ(decoded.plte.entries[i].blue, color >> 16 & 0xFF);
        }
        EXPECT_EQ(decoded.pixels, RenderPicture(cells.data(), 3, 2, 1, c.open, c.barrier));
    }
}

// Throws from every write, as a full disk would.
struct FailingSink : ByteSink {
    void write(const void*, std::size_t) override {
        ++calls;
        throw EInOutError("Disk full", 0);
    }
    int calls = 0;
};

struct CountingSink : ByteSink {
    void write(const void*, std::size_t size) override {
        ++calls;
        total += size;
        largest = std::max(largest, size);
    }
    int calls = 0;
    std::size_t total = 0;
    std::size_t largest = 0;
};

// The two-colour PNG as it has always been written, to the byte.
TEST(PngFileTest, TheTwoColourPngKeepsItsBytes) {
    const PictureCells cells = {0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 1};
    const Bytes expected = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                            0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x06,
                            0x01, 0x03, 0x00, 0x00, 0x00, 0xc0, 0x3e, 0x9d, 0x85, 0x00, 0x00, 0x00,
                            0x06, 0x50, 0x4c, 0x54, 0x45, 0xff, 0xff, 0xff, 0x64, 0x64, 0x64, 0x51,
                            0x52, 0xbb, 0x60, 0x00, 0x00, 0x00, 0x15, 0x49, 0x44, 0x41, 0x54, 0x78,
                            0x01, 0x63, 0xb0, 0x39, 0xc0, 0x00, 0x44, 0x07, 0xc0, 0x88, 0xff, 0x00,
                            0x03, 0xff, 0x01, 0x00, 0x3c, 0x3f, 0x06, 0x97, 0x41, 0x6b, 0xe6, 0x15,
                            0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    EXPECT_EQ(Png({cells.data(), 5, 3, 2, 0xFFFFFF, 0x646464}), expected);
}

Bytes Png(const PaletteCellPicture& picture, PngPalette entries) {
    MemorySink sink;
    WritePng(picture, entries, sink);
    return sink.bytes();
}

PictureCells RandomClasses(int width, int height, int below, unsigned seed) {
    std::mt19937 random(seed);
    PictureCells cells(std::size_t(width) * std::size_t(height));
    for (auto& cell : cells) {
        cell = std::uint8_t(random() % unsigned(below));
    }
    return cells;
}

// Palettes of the types view and of 16 colours, both kinds of PNG palette, widths around
// whole bytes and zooms that end rows inside a byte.
TEST(PngFileTest, FourBitPngDecodesToTheRenderedPicture) {
    Palette sixteen = CellTypesPalette(0xFFFFFF, 0x646464);
    for (int i = kCellClassCount; i < Palette::kMaxColours; ++i) {
        sixteen.colours[std::size_t(i)] = qRgb(i * 9, 255 - i * 7, i * 13);
    }
    sixteen.count = Palette::kMaxColours;
    const struct {
        int width, height, zoom;
    } sizes[] = {{1, 1, 1},   {2, 3, 1}, {7, 3, 1}, {9, 5, 1}, {17, 4, 1},
                 {64, 33, 1}, {3, 2, 2}, {5, 4, 3}, {9, 2, 5}, {3, 3, 13}};
    unsigned seed = 1;
    for (const Palette& palette : {CellTypesPalette(0xFFFFFF, 0x646464), sixteen}) {
        for (const auto& c : sizes) {
            for (PngPalette entries : {PngPalette::Present, PngPalette::Whole}) {
                SCOPED_TRACE(::testing::Message()
                             << palette.count << " colours, " << c.width << "x" << c.height
                             << " zoom " << c.zoom
                             << (entries == PngPalette::Whole ? ", whole" : ", present"));
                const PictureCells cells = RandomClasses(c.width, c.height, palette.count, seed++);
                const Bytes file = Png({cells.data(), c.width, c.height, c.zoom, palette}, entries);
                const QImage expected =
                    RenderPicture(cells.data(), c.width, c.height, c.zoom, palette);

                const Decoded decoded = DecodeWithSpng(file);
                EXPECT_EQ(decoded.ihdr.bit_depth, 4);
                EXPECT_EQ(decoded.ihdr.color_type, SPNG_COLOR_TYPE_INDEXED);
                std::set<std::uint8_t> present(cells.begin(), cells.end());
                EXPECT_EQ(decoded.plte.n_entries, entries == PngPalette::Whole
                                                      ? std::uint32_t(palette.count)
                                                      : std::uint32_t(present.size()));
                EXPECT_EQ(decoded.pixels, expected);
                EXPECT_EQ(DecodeWithQt(file), expected);
            }
        }
    }
}

// Only the classes present, in the palette's order.
TEST(PngFileTest, PresentPaletteHoldsTheColoursTheCellsUse) {
    const PictureCells cells = {7, 0, 3, 3, 7, 0};
    const Palette palette = CellTypesPalette(0x0000FF, 0x00FF00);
    const Decoded decoded =
        DecodeWithSpng(Png({cells.data(), 3, 2, 1, palette}, PngPalette::Present));
    ASSERT_EQ(decoded.plte.n_entries, 3u);
    const QRgb colours[] = {0xFFFF0000u, 0xFF4A86E8u, 0xFFFF00FFu};
    for (int i = 0; i < 3; ++i) {
        const spng_plte_entry& entry = decoded.plte.entries[i];
        EXPECT_EQ(qRgb(entry.red, entry.green, entry.blue), colours[i]) << i;
    }
    EXPECT_EQ(decoded.pixels, RenderPicture(cells.data(), 3, 2, 1, palette));
}

// A byte outside the palette is written as the drawers draw it, and the file stays valid;
// rows of 18 cells take the packer of sixteen cells at a time at zoom 1 too.
TEST(PngFileTest, FourBitPngOfBytesOutsideThePaletteIsTheDrawnPicture) {
    PictureCells cells;
    for (int i = 0; i < 6; ++i) {
        cells.insert(cells.end(), {0, 1, 2, 9, 13, 255});
    }
    const Palette palette = CellTypesPalette(0xFFFFFF, 0x646464);  // 8 colours
    for (const int zoom : {1, 2}) {
        for (PngPalette entries : {PngPalette::Present, PngPalette::Whole}) {
            const Bytes file = Png({cells.data(), 18, 2, zoom, palette}, entries);
            const QImage expected = RenderPicture(cells.data(), 18, 2, zoom, palette);
            EXPECT_EQ(DecodeWithSpng(file).pixels, expected);
            EXPECT_EQ(DecodeWithQt(file), expected);
        }
    }
}

TEST(PngFileTest, FourBitPngRefusesEmptyAndTooLargePicturesBeforeWriting) {
    const std::uint8_t cell = 0;
    const Palette palette = CellTypesPalette(0, 0);
    for (const PaletteCellPicture& picture : {PaletteCellPicture{&cell, 0, 4, 1, palette},
                                              PaletteCellPicture{nullptr, 1, 1, 1, palette}}) {
        CountingSink sink;
        EXPECT_THROW(WritePng(picture, PngPalette::Whole, sink), std::invalid_argument);
        EXPECT_EQ(sink.calls, 0);
    }
    const PaletteCellPicture tooLarge{&cell, 134217728, 1, 16, palette};
    EXPECT_FALSE(FitsPng(tooLarge));
    CountingSink sink;
    EXPECT_THROW(WritePng(tooLarge, PngPalette::Present, sink), std::runtime_error);
    EXPECT_EQ(sink.calls, 0);
}

TEST(PngFileTest, RefusesWhatThePngCannotHoldBeforeWriting) {
    // Only one cell exists: an encoder that read the cells before refusing would read far
    // outside it.
    const std::uint8_t cell = 1;
    const struct {
        int width, height, zoom;
        bool fits;
    } cases[] = {{134217727, 1, 16, true},  // 2^31 - 16 pixels wide
                 {134217728, 1, 16, false},
                 {1, 1073741824, 2, false},
                 {2147483647, 1, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " zoom " << c.zoom);
        const CellPicture picture{&cell, c.width, c.height, c.zoom, 0, 1};
        EXPECT_EQ(FitsPng(picture), c.fits);
        if (c.fits) {
            continue;
        }
        CountingSink sink;
        try {
            WritePng(picture, sink);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "The picture is too large for a PNG file.");
        }
        EXPECT_EQ(sink.calls, 0);
    }
}

TEST(PngFileTest, RefusesAPictureWithoutCells) {
    const std::uint8_t cell = 0;
    for (const CellPicture& picture :
         {CellPicture{&cell, 0, 4, 1, 0, 1}, CellPicture{&cell, 4, 0, 1, 0, 1},
          CellPicture{nullptr, 1, 1, 1, 0, 1}}) {
        CountingSink sink;
        EXPECT_THROW(WritePng(picture, sink), std::invalid_argument);
        EXPECT_EQ(sink.calls, 0);
    }
}

TEST(PngFileTest, TheSinksErrorComesOutUnchanged) {
    const PictureCells cells = RandomCells(50, 40, 7);
    FailingSink sink;
    try {
        WritePng({cells.data(), 50, 40, 2, 0xFFFFFF, 0}, sink);
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "Disk full");
    }
    EXPECT_EQ(sink.calls, 1);
}

TEST(PngFileTest, LargePicturesReachTheSinkInFewBoundedBlocks) {
    // Noise hardly compresses: 3200 x 3200 one-bit pixels are over a megabyte of PNG.
    const PictureCells cells = RandomCells(3200, 3200, 3);
    const CellPicture picture{cells.data(), 3200, 3200, 1, 0xFFFFFF, 0};
    CountingSink counted;
    WritePng(picture, counted);
    EXPECT_GT(counted.total, std::size_t(1) << 20);
    EXPECT_EQ(counted.calls, 2);
    EXPECT_LE(counted.largest, (std::size_t(1) << 20) + 65536);
    EXPECT_EQ(Png(picture).size(), counted.total);
}

TEST(PngFileTest, FileIsWrittenWholeAndNothingElseIsLeft) {
    const testing::TempDir dir;
    const PictureCells cells = RandomCells(30, 20, 11);
    const CellPicture picture{cells.data(), 30, 20, 3, 0xFFFFFF, 0x646464};
    const std::string path = dir.file("map.png");
    WritePngFile(picture, path, Durability::Unflushed);
    EXPECT_EQ(testing::ReadBytes(path), Png(picture));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"map.png"});

    // A picture the format refuses leaves no file at all.
    const CellPicture tooLarge{cells.data(), 134217728, 1, 16, 0, 1};
    EXPECT_THROW(WritePngFile(tooLarge, dir.file("huge.png")), std::runtime_error);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"map.png"});
}

}  // namespace
}  // namespace tessvale
