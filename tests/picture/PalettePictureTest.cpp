// Cells drawn over a palette: every drawer the same pixels, whatever the palette's size.

#include <gtest/gtest.h>

#include <iostream>
#include <random>

#include "MapPicture.h"
#include "Palette.h"

namespace tessvale {
namespace {

// Every entry of palette.colours is filled, including those past count, with a random colour whose
// top byte is forced to 0xFF. A drawer that read past the palette's count would therefore pick up
// a visible colour rather than zero.
Palette PaletteOf(int count, unsigned seed) {
    std::mt19937 random(seed);
    Palette palette;
    palette.count = count;
    for (auto& colour : palette.colours) {
        colour = 0xFF000000u | random();
    }
    return palette;
}

// Each cell is a random value below `below`. A `below` of 256 gives any byte at all, and `below`
// must be at least 1.
PictureCells RandomCells(std::size_t count, int below, unsigned seed) {
    std::mt19937 random(seed);
    PictureCells cells(count);
    for (auto& cell : cells) {
        cell = std::uint8_t(random() % unsigned(below));
    }
    return cells;
}

// The same selection as for state rows: the portable drawer always, AVX2 only when the processor
// has it.
std::vector<std::pair<const char*, PaletteRowFunction>> RowDrawers() {
    std::vector<std::pair<const char*, PaletteRowFunction>> drawers = {
        {"portable", DrawPaletteRowPortable}};
    if (PaletteRowFunction avx2 = DrawPaletteRowAvx2IfSupported()) {
        drawers.emplace_back("avx2", avx2);
    } else {
        std::cout << "this processor has no AVX2; only the portable drawer runs\n";
    }
    return drawers;
}

// Palettes of each lookup the drawers have (2, up to 8, up to 16 colours) on every width up
// to several vector steps: cells inside the palette draw their entry, and bytes outside it
// draw the same entry in every drawer, never anything past the row.
TEST(PalettePicture, EveryRowDrawerGivesEachCellItsPaletteColour) {
    const auto drawers = RowDrawers();
    // These counts sit at and just past the bounds of each lookup: 1 and 2 colours, 3 to 8
    // colours, and 9 to 16 colours.
    for (int count : {1, 2, 3, 8, 9, 16}) {
        const Palette palette = PaletteOf(count, unsigned(count));
        for (int width = 0; width <= 70; ++width) {
            // With below equal to count, every cell is a real palette index. With 256, most cells
            // lie outside the palette.
            for (int below : {count, 256}) {
                SCOPED_TRACE(::testing::Message()
                             << count << " colours, width " << width << ", bytes below " << below);
                const PictureCells cells =
                    RandomCells(std::size_t(width), below, unsigned(width * 31 + count));
                std::vector<QRgb> expected;
                for (std::uint8_t cell : cells) {
                    // Cells outside the palette are judged by colourOf. Every drawer must
                    // therefore agree with colourOf, not merely with each other.
                    expected.push_back(below == count ? palette.colours[cell]
                                                      : palette.colourOf(cell));
                }
                for (const auto& [name, draw] : drawers) {
                    // The same one-past-the-row marker as in the state drawers guards against
                    // writes beyond the width.
                    std::vector<QRgb> line(std::size_t(width) + 1, 0xDEADBEEFu);
                    draw(cells.data(), width, palette, line.data());
                    EXPECT_EQ(std::vector<QRgb>(line.begin(), line.end() - 1), expected) << name;
                    EXPECT_EQ(line.back(), 0xDEADBEEFu) << name << " wrote past the row";
                }
            }
        }
    }
}

TEST(PalettePicture, ByteOutsideThePaletteDrawsTheEntryOfItsLowBits) {
    const struct {
        int count;
        std::uint8_t cell;
        int entry;
    } cases[] = {{2, 2, 0},  {2, 3, 1},  {2, 255, 1}, {3, 8, 0},
                 {8, 13, 5}, {9, 16, 0}, {9, 29, 13}, {16, 255, 15}};
    // Every case matches masking the byte with one less than the smallest power of two at or above
    // the count. For example, 9 colours and byte 29 give 29 & 15 = 13, and 2 colours and byte 255
    // give 255 & 1 = 1.
    for (const auto& c : cases) {
        const Palette palette = PaletteOf(c.count, 7);
        EXPECT_EQ(palette.colourOf(c.cell), palette.colours[std::size_t(c.entry)])
            << c.count << " colours, byte " << int(c.cell);
    }
}

// The whole picture and a redrawn rectangle, at zooms with and without the row drawer.
TEST(PalettePicture, SixteenColoursAreSquaresAndARectangleRedrawsAlone) {
    const int width = 29, height = 13;
    const Palette palette = PaletteOf(16, 3);
    // The cells are in picture order, top row first, so pixel row y reads cell row y / zoom
    // directly.
    PictureCells cells = RandomCells(std::size_t(width * height), 16, 4);
    for (int zoom : {1, 2, 5}) {
        SCOPED_TRACE(::testing::Message() << "zoom " << zoom);
        QImage picture = RenderPicture(cells.data(), width, height, zoom, palette);
        ASSERT_EQ(picture.size(), QSize(width * zoom, height * zoom));
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const std::uint8_t cell = cells[std::size_t(y / zoom * width + x / zoom)];
                ASSERT_EQ(picture.pixel(x, y), palette.colours[cell]) << x << "," << y;
            }
        }
        const QImage before = picture.copy();
        PictureCells changed = cells;
        for (auto& cell : changed) {
            // Adding 5 modulo 16 changes every cell and keeps it within the 16 entries.
            cell = std::uint8_t((cell + 5) % 16);
        }
        // Columns 3 to 19 and rows 2 to 10, inside the 29 by 13 grid. At zoom 5 this covers pixels
        // (15, 10) to (99, 54).
        const QRect part(3, 2, 17, 9);
        DrawCellRect(changed.data(), width, zoom, palette, part, picture);
        const QImage whole = RenderPicture(changed.data(), width, height, zoom, palette);
        const QRect pixels(part.topLeft() * zoom, part.size() * zoom);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QImage& expected = pixels.contains(x, y) ? whole : before;
                ASSERT_EQ(picture.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
            }
        }
    }
}

// The two-colour functions are the palette {open, barrier}, pixel for pixel.
TEST(PalettePicture, TheTwoColourViewIsThePaletteOfOpenAndBarrier) {
    // A TColor holds red in its low byte, so open is pure red. As a QRgb that is 0xFFFF0000, with
    // alpha set.
    const TColor open = 0x0000FF, barrier = 0x00FF00;  // red and green, as 0x00BBGGRR
    const Palette palette = TwoColourPalette(open, barrier);
    ASSERT_EQ(palette.count, 2);
    EXPECT_EQ(palette.colours[0], 0xFFFF0000u);
    EXPECT_EQ(palette.colours[1], 0xFF00FF00u);
    const PictureCells cells = RandomCells(37 * 11, 2, 9);
    for (int zoom : {1, 3}) {
        // The overload that takes an open and a barrier colour must give the same image as
        // rendering with the two-entry palette.
        EXPECT_EQ(RenderPicture(cells.data(), 37, 11, zoom, open, barrier),
                  RenderPicture(cells.data(), 37, 11, zoom, palette))
            << "zoom " << zoom;
    }
}

TEST(PalettePicture, MakePaletteTakesUpToSixteenColours) {
    const Palette three = MakePalette({1, 2, 3});
    EXPECT_EQ(three.count, 3);
    // The values are stored as given. Here 3 stays 3, with no alpha bits added.
    EXPECT_EQ(three.colours[2], 3u);
    EXPECT_EQ(MakePalette({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}).count, 16);
    // Sixteen colours is the limit. A seventeenth makes MakePalette throw std::invalid_argument.
    EXPECT_THROW(MakePalette({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}),
                 std::invalid_argument);
}

}  // namespace
}  // namespace tessvale
