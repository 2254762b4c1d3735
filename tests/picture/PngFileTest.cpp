/*
 * Tests the PNG encoder. WritePng takes a StatePicture, made of rows of cell states, a zoom and a
 * colour table, together with a palette choice, and writes the file to a ByteSink. Most tests
 * decode the result with both libspng and Qt and compare each against RenderPicture's image of the
 * same picture, so the encoder and the drawers have to agree pixel for pixel. Byte-exact fixtures
 * fix the encoded output for known inputs. The failure tests use counting or throwing sinks to
 * show that a refusal comes before the first write and that a sink's own error reaches the caller
 * unchanged. WritePngFile is checked for leaving only the finished file in the folder.
 */
#include "PngFile.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "CellState.h"
#include "Errors.h"
#include "MapPicture.h"
#include "PictureFile.h"
#include "StateTables.h"
#include "TempDir.h"

namespace tessvale {
namespace {

using testing::RandomStates;

using Bytes = std::vector<std::uint8_t>;

// MemorySink collects everything WritePng writes, so the whole file can be compared or decoded.
Bytes Png(const StatePicture& picture, PngPalette entries) {
    MemorySink sink;
    WritePng(picture, entries, sink);
    return sink.bytes();
}

// The map's states in file order, as the map holds them: the picture's top row last.
StateRows FileOrder(const std::vector<std::uint8_t>& states, int width, int height) {
    return StateRows::OfFileOrder(states.data(), width, height);
}

struct Decoded {
    // The header and palette start zeroed, so a chunk libspng fails to read shows up as zeros in
    // the checks below.
    spng_ihdr ihdr{};
    spng_plte plte{};
    QImage pixels;  // Format_RGB32
};

// Decodes with libspng, which checks every chunk's CRC and the zlib checksum on the way.
Decoded DecodeWithSpng(const Bytes& file) {
    Decoded decoded;
    // Each libspng call is checked with EXPECT rather than ASSERT, so a failure is reported and
    // decoding still runs to the end.
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    EXPECT_EQ(spng_get_ihdr(ctx, &decoded.ihdr), 0);
    EXPECT_EQ(spng_get_plte(ctx, &decoded.plte), 0);
    std::size_t size = 0;
    // Asking for RGB8 has libspng expand the palette indices at any bit depth. The result can then
    // be compared with the render, whatever the file's bit depth.
    EXPECT_EQ(spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size), 0);
    std::vector<std::uint8_t> rgb(size);
    EXPECT_EQ(spng_decode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_RGB8, 0), 0);
    // The context is freed here. The decoded pixels live in rgb, which the code below reads.
    spng_ctx_free(ctx);

    const int width = int(decoded.ihdr.width), height = int(decoded.ihdr.height);
    // The image is built only when the buffer holds exactly width * height * 3 bytes. For a 3 by 2
    // picture that is 18 bytes.
    if (rgb.size() != std::size_t(width) * height * 3) {
        ADD_FAILURE() << "decoded size";
        return decoded;
    }
    decoded.pixels = QImage(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = rgb.data() + std::size_t(y) * width * 3;
        auto* out = reinterpret_cast<QRgb*>(decoded.pixels.scanLine(y));
        for (int x = 0; x < width; ++x, in += 3) {
            // Each RGB triple becomes an opaque QRgb, the same form RenderPicture produces, so
            // QImage equality compares like with like.
            out[x] = qRgb(in[0], in[1], in[2]);
        }
    }
    return decoded;
}

QImage DecodeWithQt(const Bytes& file) {
    // QByteArray copies the bytes, so the buffer does not depend on file staying unchanged during
    // the read.
    QByteArray data(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "png");
    const QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << reader.errorString().toStdString();
    // Converting to RGB32 lets the result from Qt be compared directly with the Format_RGB32
    // render.
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(PngFileTest, DecodesToTheRenderedPictureAtEveryZoom) {
    // Widths around whole bytes of pixels, and zooms that make rows end inside a byte.
    const struct {
        int width, height, zoom;
    } cases[] = {{1, 1, 1}, {7, 3, 1}, {8, 2, 1}, {9, 5, 1},  {17, 4, 1}, {64, 33, 1},
                 {3, 2, 2}, {5, 4, 3}, {9, 2, 5}, {10, 3, 8}, {3, 3, 13}, {6, 2, 16}};
    const StateColours colours = TwoColourTable(0xFFFFFF, 0x646464);
    // Each case gets the next seed, so no two cases share their states.
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " zoom " << c.zoom);
        const std::vector<std::uint8_t> states =
            RandomStates(std::size_t(c.width * c.height), seed++);
        const StatePicture picture{FileOrder(states, c.width, c.height), c.zoom, colours};
        const Bytes file = Png(picture, PngPalette::TwoColour);
        const QImage expected = RenderPicture(picture.states, c.zoom, colours);

        const Decoded decoded = DecodeWithSpng(file);
        // The two-colour view is written as a one-bit indexed, non-interlaced image with exactly
        // two palette entries.
        EXPECT_EQ(decoded.ihdr.bit_depth, 1);
        EXPECT_EQ(decoded.ihdr.color_type, SPNG_COLOR_TYPE_INDEXED);
        EXPECT_EQ(decoded.ihdr.interlace_method, SPNG_INTERLACE_NONE);
        EXPECT_EQ(decoded.plte.n_entries, 2u);
        EXPECT_EQ(decoded.pixels, expected);
        // The file must decode the same way through both libspng and Qt.
        EXPECT_EQ(DecodeWithQt(file), expected);
    }
}

TEST(PngFileTest, PaletteHoldsTheOpenThenTheBarrierColour) {
    const struct {
        TColor open, barrier;
    } cases[] = {{0xFFFFFF, 0x646464}, {0x0000FF, 0xFF0000}, {0x123456, 0x123456}, {0, 0x00FF00}};
    const std::vector<std::uint8_t> states = {0, 1, 1, 0, 1, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.open << " " << c.barrier);
        const StatePicture picture{StateRows::OfPictureOrder(states.data(), 3, 2), 1,
                                   TwoColourTable(c.open, c.barrier)};
        const Decoded decoded = DecodeWithSpng(Png(picture, PngPalette::TwoColour));
        ASSERT_EQ(decoded.plte.n_entries, 2u);
        for (int i = 0; i < 2; ++i) {
            const TColor color = i == 0 ? c.open : c.barrier;
            // Red is taken from bits 0 to 7 of the TColor, green from bits 8 to 15 and blue from
            // bits 16 to 23. So 0x0000FF is red 255, green 0 and blue 0.
            EXPECT_EQ(decoded.plte.entries[i].red, color & 0xFF);
            EXPECT_EQ(decoded.plte.entries[i].green, color >> 8 & 0xFF);
            EXPECT_EQ(decoded.plte.entries[i].blue, color >> 16 & 0xFF);
        }
        EXPECT_EQ(decoded.pixels, RenderPicture(picture.states, 1, picture.colours));
    }
}

// Throws from every write, as a full disk would.
struct FailingSink : ByteSink {
    void write(const void*, std::size_t) override {
        // calls lets the caller check how many writes were attempted after the first one threw.
        ++calls;
        throw EInOutError("Disk full", 0);
    }
    int calls = 0;
};

// The sink records the number of writes, the total bytes and the largest single write. Refusal
// tests use it to confirm that nothing reached it.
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

// The same barriers as other states: painted ones, and those of types that do not fit a byte.
std::vector<std::uint8_t> AsOtherStates(std::vector<std::uint8_t> states) {
    for (std::size_t i = 0; i < states.size(); ++i) {
        // Each cell takes one of three encodings, chosen by its position modulo 3, with different
        // arguments for barriers (1) and open cells (0). Every encoding therefore appears in each
        // row.
        const std::uint8_t other[] = {UnpaintedState(states[i] == 1 ? 1u : 0x103u),
                                      PaintedState(UnpaintedState(7), states[i] == 1 ? 1 : 2),
                                      PaintedState(UnpaintedState(0x101), states[i] == 1 ? 1 : 4)};
        states[i] = other[i % 3];
    }
    return states;
}

// The two-colour PNG as it has always been written, to the byte, whichever states show the
// barriers and in whichever order they lie.
TEST(PngFileTest, TheTwoColourPngKeepsItsBytes) {
    const std::vector<std::uint8_t> pictureOrder = {0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 1};
    // This is pictureOrder with its three rows of five reversed, so both describe the same
    // picture.
    const std::vector<std::uint8_t> fileOrder = {0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1};
    const Bytes expected = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                            0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x06,
                            0x01, 0x03, 0x00, 0x00, 0x00, 0xc0, 0x3e, 0x9d, 0x85, 0x00, 0x00, 0x00,
                            0x06, 0x50, 0x4c, 0x54, 0x45, 0xff, 0xff, 0xff, 0x64, 0x64, 0x64, 0x51,
                            0x52, 0xbb, 0x60, 0x00, 0x00, 0x00, 0x15, 0x49, 0x44, 0x41, 0x54, 0x78,
                            0x01, 0x63, 0xb0, 0x39, 0xc0, 0x00, 0x44, 0x07, 0xc0, 0x88, 0xff, 0x00,
                            0x03, 0xff, 0x01, 0x00, 0x3c, 0x3f, 0x06, 0x97, 0x41, 0x6b, 0xe6, 0x15,
                            0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    const StateColours colours = TwoColourTable(0xFFFFFF, 0x646464);
    const std::vector<std::uint8_t> others = AsOtherStates(pictureOrder);
    // The same grid given three ways (picture order, file order, and other encodings of the same
    // barriers) must produce identical bytes at zoom 2.
    for (const StateRows& states :
         {StateRows::OfPictureOrder(pictureOrder.data(), 5, 3), FileOrder(fileOrder, 5, 3),
          StateRows::OfPictureOrder(others.data(), 5, 3)}) {
        EXPECT_EQ(Png({states, 2, colours}, PngPalette::TwoColour), expected);
    }
    // Open and barrier alike: still an entry each, and the barriers' bits.
    const std::vector<std::uint8_t> small = {0, 1, 1, 0, 1, 0};
    const Bytes alike = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x01, 0x03, 0x00, 0x00, 0x00, 0xa7,
        0xba, 0xf4, 0x59, 0x00, 0x00, 0x00, 0x06, 0x50, 0x4c, 0x54, 0x45, 0x56, 0x34, 0x12, 0x56,
        0x34, 0x12, 0xf1, 0xa3, 0x03, 0xca, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x01, 0x63, 0x48, 0x60, 0x70, 0x00, 0x00, 0x01, 0x64, 0x00, 0xa1, 0x9c, 0xde, 0x37, 0xde,
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // Even with both colours equal, the palette keeps two entries and the pixels keep the barrier
    // bits.
    EXPECT_EQ(
        Png({StateRows::OfPictureOrder(small.data(), 3, 2), 1, TwoColourTable(0x123456, 0x123456)},
            PngPalette::TwoColour),
        alike);
}

// The types view's PNG as it was written when its cells were class bytes, to the byte: the
// classes present or the whole table, and the entries of classes alike in colour.
TEST(PngFileTest, TheTypesPngKeepsItsBytes) {
    const std::vector<std::uint8_t> classes = {7, 0, 3, 3, 5, 0, 3, 7, 0, 0, 5, 5, 7, 0, 3};
    const Bytes present = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x06, 0x04, 0x03, 0x00, 0x00,
        0x00, 0x08, 0xde, 0x12, 0xf5, 0x00, 0x00, 0x00, 0x0c, 0x50, 0x4c, 0x54, 0x45, 0xff,
        0xff, 0xff, 0x4a, 0x86, 0xe8, 0xe6, 0x91, 0x38, 0xff, 0x00, 0xff, 0x9c, 0x55, 0x12,
        0xe8, 0x00, 0x00, 0x00, 0x1e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x01, 0x63, 0x30, 0x66,
        0x10, 0x14, 0x54, 0x62, 0x80, 0x90, 0x0c, 0x82, 0xc6, 0x0c, 0x40, 0x00, 0x26, 0x95,
        0x94, 0x80, 0x62, 0x0c, 0x60, 0x12, 0x00, 0x2c, 0xc4, 0x02, 0x87, 0x09, 0x00, 0x65,
        0xf7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    const Bytes whole = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x06, 0x04, 0x03, 0x00, 0x00,
        0x00, 0x08, 0xde, 0x12, 0xf5, 0x00, 0x00, 0x00, 0x18, 0x50, 0x4c, 0x54, 0x45, 0xff,
        0xff, 0xff, 0x64, 0x64, 0x64, 0x8f, 0xbc, 0x8f, 0x4a, 0x86, 0xe8, 0xb4, 0xa7, 0xd6,
        0xe6, 0x91, 0x38, 0xc2, 0x7b, 0xa0, 0xff, 0x00, 0xff, 0xb0, 0xfd, 0xd6, 0xd6, 0x00,
        0x00, 0x00, 0x1e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x01, 0x63, 0x28, 0x67, 0x30, 0x36,
        0x0e, 0x65, 0x80, 0x90, 0x0c, 0xc6, 0xe5, 0x0c, 0x40, 0x00, 0x26, 0x43, 0x43, 0x81,
        0x62, 0x0c, 0x60, 0x12, 0x00, 0x71, 0x6e, 0x06, 0x61, 0x1f, 0xd0, 0xb6, 0x77, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    const StateColours colours = CellTypesTable(0xFFFFFF, 0x646464);
    const StateRows states = StateRows::OfPictureOrder(classes.data(), 5, 3);
    // The same cells give different files for Present and Whole, so the palette choice also
    // changes the pixel indices written.
    EXPECT_EQ(Png({states, 2, colours}, PngPalette::Present), present);
    EXPECT_EQ(Png({states, 2, colours}, PngPalette::Whole), whole);

    // Only classes 0, 2 and 5 appear, and the table gives open and barrier the same colour.
    const std::vector<std::uint8_t> few = {0, 2, 2, 0, 5, 0};
    const Bytes alike = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                         0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02,
                         0x04, 0x03, 0x00, 0x00, 0x00, 0x6f, 0x5a, 0x7b, 0x29, 0x00, 0x00, 0x00,
                         0x09, 0x50, 0x4c, 0x54, 0x45, 0x8f, 0xbc, 0x8f, 0x8f, 0xbc, 0x8f, 0xe6,
                         0x91, 0x38, 0xa7, 0x54, 0x35, 0x0f, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44,
                         0x41, 0x54, 0x78, 0x01, 0x63, 0x60, 0x14, 0x60, 0x60, 0x62, 0x00, 0x00,
                         0x00, 0x4f, 0x00, 0x14, 0x5b, 0x68, 0x1c, 0x36, 0x00, 0x00, 0x00, 0x00,
                         0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    EXPECT_EQ(
        Png({StateRows::OfPictureOrder(few.data(), 3, 2), 1, CellTypesTable(0x8FBC8F, 0x8FBC8F)},
            PngPalette::Present),
        alike);
}

// The PNG index of each state, as the table's entries (PngFile.h) give it.
struct TableCase {
    const char* name;
    StateColours colours;
    // The number of entries a Whole palette has for this table.
    int entries;  // in the whole palette
    // Maps a state to its palette index. The Present palette is expected to hold as many entries
    // as the distinct indices this returns for the states used.
    int (*entryOf)(std::uint8_t state, const StateColours& colours);
};

int LowThreeBits(std::uint8_t state, const StateColours&) {
    return state & 7;
}
int LowFourBits(std::uint8_t state, const StateColours&) {
    return state & 15;
}
// The table's different colours in the order of the states.
int DifferentColours(std::uint8_t state, const StateColours& colours) {
    std::vector<QRgb> seen;
    // The loop runs up to and including state, so colours[state] is always among the colours seen,
    // and the search below finds it.
    for (int s = 0; s <= state; ++s) {
        if (std::find(seen.begin(), seen.end(), colours[std::size_t(s)]) == seen.end()) {
            seen.push_back(colours[std::size_t(s)]);
        }
    }
    // The index of the state's colour among the distinct colours in first-seen order. If states 0
    // and 1 share one colour and state 2 has another, state 2 gives 1.
    return int(std::find(seen.begin(), seen.end(), colours[state]) - seen.begin());
}

// Twelve colours over every bit of the state.
StateColours TwelveColours() {
    StateColours colours;
    for (int s = 0; s < 256; ++s) {
        // Since 37 ≡ 1 (mod 12), the colour depends on s % 12, and each of the 12 remainders gives
        // a different red. For example, state 13 has the same colour as state 1: 481 % 12 = 1. A
        // colour fixed by s % 12 is not fixed by any group of low bits alone.
        colours[std::size_t(s)] = qRgb((s * 37) % 12 * 20, 255 - (s * 37) % 12 * 9, 100);
    }
    return colours;
}

// The types view, sixteen colours by the low four bits, and twelve picked by every bit;
// both kinds of palette, widths around whole bytes and zooms that end rows inside a byte.
TEST(PngFileTest, FourBitPngDecodesToTheRenderedPicture) {
    const TableCase tables[] = {
        {"types", CellTypesTable(0xFFFFFF, 0x646464), 8, LowThreeBits},
        {"sixteen", testing::TableOfBits(15, 3), 16, LowFourBits},
        {"twelve", TwelveColours(), 12, DifferentColours},
    };
    const struct {
        int width, height, zoom;
    } sizes[] = {{1, 1, 1},   {2, 3, 1}, {7, 3, 1}, {9, 5, 1}, {17, 4, 1},
                 {64, 33, 1}, {3, 2, 2}, {5, 4, 3}, {9, 2, 5}, {3, 3, 13}};
    unsigned seed = 1;
    for (const TableCase& table : tables) {
        for (const auto& c : sizes) {
            for (PngPalette entries : {PngPalette::Present, PngPalette::Whole}) {
                SCOPED_TRACE(::testing::Message()
                             << table.name << ", " << c.width << "x" << c.height << " zoom "
                             << c.zoom << (entries == PngPalette::Whole ? ", whole" : ", present"));
                const std::vector<std::uint8_t> states =
                    RandomStates(std::size_t(c.width * c.height), seed++);
                const StatePicture picture{FileOrder(states, c.width, c.height), c.zoom,
                                           table.colours};
                const Bytes file = Png(picture, entries);
                const QImage expected = RenderPicture(picture.states, c.zoom, table.colours);

                const Decoded decoded = DecodeWithSpng(file);
                // All three tables are written as four-bit indexed images, whichever palette
                // choice is used.
                EXPECT_EQ(decoded.ihdr.bit_depth, 4);
                EXPECT_EQ(decoded.ihdr.color_type, SPNG_COLOR_TYPE_INDEXED);
                std::set<int> present;
                for (const std::uint8_t state : states) {
                    present.insert(table.entryOf(state, table.colours));
                }
                // A Whole palette lists every entry of the table. A Present palette lists only the
                // distinct entries the states use.
                EXPECT_EQ(decoded.plte.n_entries, entries == PngPalette::Whole
                                                      ? std::uint32_t(table.entries)
                                                      : std::uint32_t(present.size()));
                EXPECT_EQ(decoded.pixels, expected);
                EXPECT_EQ(DecodeWithQt(file), expected);
            }
        }
    }
}

// Only the classes present, in the table's order.
TEST(PngFileTest, PresentPaletteHoldsTheColoursTheCellsUse) {
    const std::vector<std::uint8_t> states = {7, 0, 3, 3, 7, 0};
    const StatePicture picture{StateRows::OfPictureOrder(states.data(), 3, 2), 1,
                               CellTypesTable(0x0000FF, 0x00FF00)};
    const Decoded decoded = DecodeWithSpng(Png(picture, PngPalette::Present));
    // Three classes appear in the cells, so the palette has three entries. They follow the table's
    // order, not the order in which the cells first use them, since the first cell is class 7
    // while the first entry is the open colour.
    ASSERT_EQ(decoded.plte.n_entries, 3u);
    const QRgb colours[] = {0xFFFF0000u, 0xFF4A86E8u, 0xFFFF00FFu};
    for (int i = 0; i < 3; ++i) {
        const spng_plte_entry& entry = decoded.plte.entries[i];
        EXPECT_EQ(qRgb(entry.red, entry.green, entry.blue), colours[i]) << i;
    }
    EXPECT_EQ(decoded.pixels, RenderPicture(picture.states, 1, picture.colours));
}

// States of every kind are written as the drawers draw them, and the file stays valid; rows
// of 18 cells take the packer of sixteen cells at a time at zoom 1 too.
TEST(PngFileTest, FourBitPngOfStatesOfEveryKindIsTheDrawnPicture) {
    std::vector<std::uint8_t> states;
    for (int i = 0; i < 6; ++i) {
        // Six repeats of the same six states give 36 cells, which fill two rows of 18.
        states.insert(states.end(), {0, 1, 2, 9, 13, 255});
    }
    const StateColours colours = CellTypesTable(0xFFFFFF, 0x646464);
    for (const int zoom : {1, 2}) {
        for (PngPalette entries : {PngPalette::Present, PngPalette::Whole}) {
            const StatePicture picture{StateRows::OfPictureOrder(states.data(), 18, 2), zoom,
                                       colours};
            const Bytes file = Png(picture, entries);
            const QImage expected = RenderPicture(picture.states, zoom, colours);
            EXPECT_EQ(DecodeWithSpng(file).pixels, expected);
            EXPECT_EQ(DecodeWithQt(file), expected);
        }
    }
}

// Colours the palette cannot hold are refused before anything is written.
TEST(PngFileTest, RefusesColoursItsPaletteCannotHold) {
    const std::uint8_t state = 0;
    const struct {
        const char* name;
        StateColours colours;
        PngPalette entries;
    } cases[] = {
        {"types in two colours", CellTypesTable(0, 0xFFFFFF), PngPalette::TwoColour},
        {"painted barriers apart", testing::TableOfBits(15, 1), PngPalette::TwoColour},
        {"256 colours", testing::TableOfBits(255, 2), PngPalette::Present},
        {"32 colours, whole", testing::TableOfBits(31, 3), PngPalette::Whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingSink sink;
        // Each refusal throws std::invalid_argument, and the sink's zero write count shows that
        // nothing was written first.
        EXPECT_THROW(
            WritePng({StateRows::OfPictureOrder(&state, 1, 1), 1, c.colours}, c.entries, sink),
            std::invalid_argument);
        EXPECT_EQ(sink.calls, 0);
    }
}

TEST(PngFileTest, RefusesWhatThePngCannotHoldBeforeWriting) {
    // Only one cell exists: an encoder that read the cells before refusing would read far
    // outside it.
    const std::uint8_t state = 1;
    const struct {
        int width, height, zoom;
        bool fits;
    } cases[] = {{134217727, 1, 16, true},  // 2^31 - 16 pixels wide
                 {134217728, 1, 16, false},
                 {1, 1073741824, 2, false},
                 {2147483647, 1, 1, true}};
    for (const auto& c : cases) {
        for (PngPalette entries : {PngPalette::TwoColour, PngPalette::Present}) {
            SCOPED_TRACE(::testing::Message()
                         << c.width << "x" << c.height << " zoom " << c.zoom << " "
                         << (entries == PngPalette::TwoColour ? "two colours" : "types"));
            const StatePicture picture{
                {&state, 0, c.width, c.height},
                c.zoom,
                entries == PngPalette::TwoColour ? TwoColourTable(0, 1) : CellTypesTable(0, 1)};
            EXPECT_EQ(FitsPng(picture), c.fits);
            if (c.fits) {
                continue;
            }
            CountingSink sink;
            try {
                WritePng(picture, entries, sink);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& error) {
                // The refusal is a std::runtime_error with exactly this message.
                EXPECT_STREQ(error.what(), "The picture is too large for a PNG file.");
            }
            EXPECT_EQ(sink.calls, 0);
        }
    }
}

TEST(PngFileTest, RefusesAPictureWithoutCells) {
    const std::uint8_t state = 0;
    // These are a picture with zero width, one with zero height, and one with null cell data. Each
    // must be refused with std::invalid_argument for both palette choices before any write.
    const StateRows cases[] = {{&state, 0, 0, 4}, {&state, 4, 4, 0}, {nullptr, 1, 1, 1}};
    for (const StateRows& states : cases) {
        for (PngPalette entries : {PngPalette::TwoColour, PngPalette::Whole}) {
            CountingSink sink;
            EXPECT_THROW(WritePng({states, 1, TwoColourTable(0, 1)}, entries, sink),
                         std::invalid_argument);
            EXPECT_EQ(sink.calls, 0);
        }
    }
}

TEST(PngFileTest, TheSinksErrorComesOutUnchanged) {
    const std::vector<std::uint8_t> states = RandomStates(50 * 40, 7);
    FailingSink sink;
    try {
        WritePng({FileOrder(states, 50, 40), 2, TwoColourTable(0xFFFFFF, 0)}, PngPalette::TwoColour,
                 sink);
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
        // The sink's own exception type and message reach the caller.
        EXPECT_STREQ(error.what(), "Disk full");
    }
    // Exactly one write was attempted, so the encoder made no further writes after the first one
    // threw.
    EXPECT_EQ(sink.calls, 1);
}

TEST(PngFileTest, LargePicturesReachTheSinkInFewBoundedBlocks) {
    // Noise hardly compresses: 3200 x 3200 one-bit pixels are over a megabyte of PNG. Half
    // the states are barriers, of classes 0 and 1 with any other bits.
    std::vector<std::uint8_t> states = RandomStates(3200 * 3200, 3);
    for (auto& state : states) {
        // Clearing bits 1 and 2 leaves every state in class 0 or 1, as the comment above
        // describes.
        state &= std::uint8_t(~6);
    }
    const StatePicture picture{FileOrder(states, 3200, 3200), 1, TwoColourTable(0xFFFFFF, 0)};
    CountingSink counted;
    WritePng(picture, PngPalette::TwoColour, counted);
    EXPECT_GT(counted.total, std::size_t(1) << 20);
    // The total is over 1,048,576 bytes, and no write may exceed 1,048,576 + 65,536. The file
    // therefore reaches the sink in exactly two writes.
    EXPECT_EQ(counted.calls, 2);
    EXPECT_LE(counted.largest, (std::size_t(1) << 20) + 65536);
    // The counted total must match the size that MemorySink gathers for the same picture.
    EXPECT_EQ(Png(picture, PngPalette::TwoColour).size(), counted.total);
}

TEST(PngFileTest, FileIsWrittenWholeAndNothingElseIsLeft) {
    const testing::TempDir dir;
    const std::vector<std::uint8_t> states = RandomStates(30 * 20, 11);
    const StatePicture picture{FileOrder(states, 30, 20), 3, TwoColourTable(0xFFFFFF, 0x646464)};
    const std::string path = dir.file("map.png");
    // After the write, the file must hold exactly WritePng's bytes, and no other entry may remain
    // in the folder.
    WritePngFile(picture, PngPalette::TwoColour, path, Durability::Unflushed);
    EXPECT_EQ(testing::ReadBytes(path), Png(picture, PngPalette::TwoColour));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"map.png"});

    // A picture the format refuses leaves no file at all.
    const StatePicture tooLarge{{states.data(), 0, 134217728, 1}, 16, picture.colours};
    EXPECT_THROW(WritePngFile(tooLarge, PngPalette::TwoColour, dir.file("huge.png")),
                 std::runtime_error);
    // The refused export left no file under its name and nothing else behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"map.png"});
}

}  // namespace
}  // namespace tessvale
