// The map's picture: every cell a zoom x zoom square in its state's colour, map row
// height - 1 on top.

#include "MapPicture.h"

#include <gtest/gtest.h>

#include <iostream>

#include "Errors.h"
#include "StateTables.h"
#include "uGatPort2.h"

namespace tessvale {
namespace {

using testing::RandomStates;
using testing::TablesOfEveryShape;

// TColor values for open and barrier cells. The last test compares pixels against ToQRgb of these
// values, so a picture holds their converted form, not these raw numbers.
constexpr TColor kOpen = 0xFFFFFF, kBarrier = 0x646464;

// The portable drawer is always listed first. The AVX2 drawer is appended only when
// DrawStateRowAvx2IfSupported returns a non-null function. Otherwise a note is printed, so the log
// shows that the vector path went unchecked on this machine.
std::vector<std::pair<const char*, StateRowFunction>> RowDrawers() {
    std::vector<std::pair<const char*, StateRowFunction>> drawers = {
        {"portable", DrawStateRowPortable}};
    if (StateRowFunction avx2 = DrawStateRowAvx2IfSupported()) {
        drawers.emplace_back("avx2", avx2);
    } else {
        std::cout << "this processor has no AVX2; only the portable drawer runs\n";
    }
    return drawers;
}

// Each drawer the processor has, on the same rows of states of every value: every width up
// to several vector steps, tables of every shape the drawers tell apart.
TEST(MapPicture, EveryRowDrawerGivesEachStateItsColour) {
    const auto drawers = RowDrawers();
    for (const auto& table : TablesOfEveryShape()) {
        // The summary of the table is made once per table and handed unchanged to every drawer and
        // width.
        const RowColours colours = RowColoursOf(table.colours);
        // Widths 0 to 70 cover the empty row and every leftover tail after whole vector steps.
        for (int width = 0; width <= 70; ++width) {
            SCOPED_TRACE(::testing::Message() << table.name << ", width " << width);
            // Seeding with the width gives each width its own repeatable row. The next row below
            // uses one fixed seed, 99.
            const std::vector<std::uint8_t> states =
                RandomStates(std::size_t(width), unsigned(width));
            const std::vector<std::uint8_t> nextRow = RandomStates(std::size_t(width), 99);
            std::vector<QRgb> expected;
            for (std::uint8_t state : states) {
                // The reference comes straight from indexing the table by state, so it does not
                // depend on any drawer.
                expected.push_back(table.colours[state]);
            }
            for (const auto& [name, draw] : drawers) {
                // With the next row's states and without: reading ahead changes no pixel.
                for (const std::uint8_t* next :
                     {static_cast<const std::uint8_t*>(nullptr), nextRow.data()}) {
                    // The line has one more element than the row, and each element is preset to a
                    // marker. The drawer is told only the width, so the last element must keep the
                    // marker. For width 5, that is element 5 of 6.
                    std::vector<QRgb> line(std::size_t(width) + 1, 0xDEADBEEFu);
                    draw(states.data(), width, colours, line.data(), next);
                    // Only the first width elements are compared with the expected colours. The
                    // extra element is checked on its own on the next line.
                    EXPECT_EQ(std::vector<QRgb>(line.begin(), line.end() - 1), expected) << name;
                    EXPECT_EQ(line.back(), 0xDEADBEEFu) << name << " wrote past the row";
                }
            }
        }
    }
}

// What the drawers are told of a table: the fewest low bits its colour depends on, and the
// two-colour view's shape.
TEST(MapPicture, ATableIsLookedAtForTheLowBitsItDependsOn) {
    // Each entry of cases is matched by position to the table at that index. The size and name
    // assertions stop the loop if the two lists drift out of step.
    const auto tables = TablesOfEveryShape();
    const struct {
        const char* name;
        int lowBits, singled;
    } cases[] = {{"two-colour", 3, 1},       {"two-colour, one bit apart", 3, 1},
                 {"low bits 5 alone", 3, 5}, {"types", 3, -1},
                 {"one colour", 3, -1},      {"lowest bit", 3, -1},
                 {"low 3 bits", 3, -1},      {"low 4 bits", 4, -1},
                 {"bit 4 too", 8, -1},       {"all 8 bits", 8, -1}};
    ASSERT_EQ(std::size(cases), tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        ASSERT_STREQ(tables[i].name, cases[i].name);
        const RowColours colours = RowColoursOf(tables[i].colours);
        // The pointer comparison shows that RowColours refers to the table it was given rather
        // than holding its own copy.
        EXPECT_EQ(colours.colours, &tables[i].colours);
        EXPECT_EQ(colours.lowBits, cases[i].lowBits) << cases[i].name;
        // singled is -1 for every table without a two-colour view. lowBits is at least 3 in every
        // case listed here.
        EXPECT_EQ(colours.singled, cases[i].singled) << cases[i].name;
    }
}

// Rows in file order (the map's, bottom row first in memory) and in picture order, odd
// sizes, zooms 1 to 5: each pixel is its cell's colour.
TEST(MapPicture, EveryCellIsASquareOfItsStatesColourInEitherOrder) {
    // 29 by 13 is odd in both directions, so rows do not end on a vector boundary.
    const int width = 29, height = 13;
    const std::vector<std::uint8_t> states = RandomStates(std::size_t(width * height), 7);
    for (const auto& table : TablesOfEveryShape()) {
        for (const bool fileOrder : {true, false}) {
            // Both views are built over the same memory. The expected row below is what tells them
            // apart.
            const StateRows rows = fileOrder
                                       ? StateRows::OfFileOrder(states.data(), width, height)
                                       : StateRows::OfPictureOrder(states.data(), width, height);
            for (int zoom = 1; zoom <= 5; ++zoom) {
                SCOPED_TRACE(::testing::Message()
                             << table.name << (fileOrder ? ", file" : ", picture")
                             << " order, zoom " << zoom);
                const QImage picture = RenderPicture(rows, zoom, table.colours);
                ASSERT_EQ(picture.size(), QSize(width * zoom, height * zoom));
                ASSERT_EQ(picture.format(), QImage::Format_RGB32);
                for (int y = 0; y < picture.height(); ++y) {
                    // In file order the bottom map row comes first in memory, so picture row y
                    // shows map row height - 1 - y / zoom. For example, at zoom 2, y = 0 shows row
                    // 12 and y = 25 shows row 0.
                    const int row = fileOrder ? height - 1 - y / zoom : y / zoom;
                    for (int x = 0; x < picture.width(); ++x) {
                        // Pixel column x shows cell column x / zoom, so each cell covers zoom by
                        // zoom pixels.
                        const std::uint8_t state = states[std::size_t(row * width + x / zoom)];
                        ASSERT_EQ(picture.pixel(x, y), table.colours[state]) << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(MapPicture, CellsAreSquaresWithTheTopMapRowOnTop) {
    // A 3 by 2 map with one blocked tile in the bottom row and one in the top row. It checks that
    // the map's y index runs upward while the picture's runs downward.
    TTessvaleMap map;
    map.width = 3;
    map.height = 2;
    map.tiles = TTileset(3, 2);
    map.tiles[0][0].blocked = true;                                    // bottom left
    map.tiles[2][1].blocked = true;                                    // top right
    // Top row first: the top-right cell is a barrier, then the bottom-left one.
    const bool barriers[] = {false, false, true, true, false, false};  // picture order
    for (int zoom = 1; zoom <= 5; ++zoom) {
        const QImage picture =
            RenderPicture(StateRowsOf(map), zoom, TwoColourTable(kOpen, kBarrier));
        ASSERT_EQ(picture.size(), QSize(3 * zoom, 2 * zoom));
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // At zoom 2, pixel (5, 1) reads barriers[0 * 3 + 2], the top-right cell, which is
                // a barrier.
                const bool barrier = barriers[y / zoom * 3 + x / zoom];
                EXPECT_EQ(picture.pixel(x, y), ToQRgb(barrier ? kBarrier : kOpen))
                    << "zoom " << zoom << " at " << x << "," << y;
            }
        }
    }
}

// Redrawing part of the picture gives what a whole render gives there, and nothing else.
TEST(MapPicture, ARectangleOfCellsIsDrawnAloneAndAsTheWholePictureWould) {
    const int width = 37, height = 23;
    // Two tables: the two-colour view and one built by TableOfBits, so the redraw is checked with
    // more than one colour mapping.
    const StateColours tables[] = {TwoColourTable(kOpen, kBarrier), testing::TableOfBits(255, 9)};
    for (const StateColours& colours : tables) {
        for (int zoom = 1; zoom <= 5; ++zoom) {
            SCOPED_TRACE(::testing::Message() << "zoom " << zoom);
            std::vector<std::uint8_t> states = RandomStates(std::size_t(width * height), 5);
            const StateRows rows = StateRows::OfFileOrder(states.data(), width, height);
            QImage picture = RenderPicture(rows, zoom, colours);
            // The copy is taken before the states change. Outside the redrawn rectangle the
            // picture must still match it.
            const QImage before = picture.copy();
            for (auto& state : states) {
                // rows reads the states through their pointer, so this changes what both the
                // redraw and the whole render see. The map s * 7 + 1 (mod 256) has no fixed point,
                // because 6s + 1 is odd and can never be a multiple of 256, so every cell changes.
                state = std::uint8_t(state * 7 + 1);
            }
            // The rectangle is given in cells and lies inside the 37 by 23 map: columns 3 to 31,
            // rows 4 to 10.
            const QRect part(3, 4, 29, 7);
            DrawCellRect(rows, zoom, colours, part, picture);
            const QImage whole = RenderPicture(rows, zoom, colours);
            // The cell rectangle scaled to pixels. At zoom 3 it starts at (9, 12) and measures 87
            // by 21.
            const QRect pixels(part.topLeft() * zoom, part.size() * zoom);
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    // Pixels inside the rectangle must match a fresh render of the changed states.
                    // All other pixels must be exactly what they were before.
                    const QImage& expected = pixels.contains(x, y) ? whole : before;
                    ASSERT_EQ(picture.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
                }
            }
        }
    }
}

TEST(MapPicture, PicturesTooLargeForAnImageAreRefusedBeforeAllocating) {
    // Sizes past what an image can hold throw EOutOfMemory, whether the excess is in the width or
    // the height.
    EXPECT_THROW(NewPicture(std::int64_t(1) << 31, 1), EOutOfMemory);
    EXPECT_THROW(NewPicture(2, std::int64_t(5) * 0x7FFFFFFF), EOutOfMemory);
    // A picture with no columns is not refused. RenderPicture returns a null image, even though
    // the height is huge and the data pointer is null.
    const StateRows noColumns{nullptr, 0, 0, 0x7FFFFFFF};
    EXPECT_TRUE(RenderPicture(noColumns, 5, TwoColourTable(kOpen, kBarrier)).isNull());
}

}  // namespace
}  // namespace tessvale
