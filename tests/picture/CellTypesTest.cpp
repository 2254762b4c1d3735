// The types view: each cell type's class, meaning and colour, and a map drawn in it from its
// states.

#include "CellTypeColours.h"

#include <gtest/gtest.h>

#include <string>

#include "CellState.h"
#include "MapPicture.h"
#include "StateColours.h"
#include "TypeColours.h"
#include "uGatPort2.h"

namespace tessvale {
namespace {

// TColor values in 0x00BBGGRR order; both are greys, so the channel order does not change them.
constexpr TColor kOpen = 0xFFFFFF, kBarrier = 0x646464;

// Types 0 to 7 each map to the class of the same number. Every other value falls into class 7, the
// class type 7 itself has, from 255 up to 0xFFFFFFFF (written here as 0x100000000 - 1).
TEST(CellTypes, EveryKnownTypeIsItsOwnClassAndEveryOtherValueIsUnknown) {
    const struct {
        std::uint32_t type;
        std::uint8_t cellClass;
    } cases[] = {{0, 0},           {1, 1},
                 {2, 2},           {3, 3},
                 {4, 4},           {5, 5},
                 {6, 6},           {7, 7},
                 {255, 7},         {256, 7},
                 {257, 7},         {0x80000001u, 7},
                 {0xc2200005u, 7}, {0x100000000ull - 1, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(CellClassOf(c.type), c.cellClass) << std::hex << c.type;
    }
}

// The table as the format's readers use it; types 0 and 1 take the colours of the moment.
TEST(CellTypes, TheColoursAndMeaningsAreTheTypeTable) {
    // Indexed by class, 0 to 7.
    const struct {
        const char* meaning;
        QRgb colour;
    } table[] = {{"walkable", 0xFF0000FFu},  // kOpen and kBarrier below, as 0x00BBGGRR
                 {"not walkable (wall)", 0xFF00FF00u},
                 {"walkable", 0xFF8FBC8Fu},
                 {"walkable water", 0xFF4A86E8u},
                 {"walkable", 0xFFB4A7D6u},
                 {"not walkable, can be shot across (cliff, gap)", 0xFFE69138u},
                 {"walkable", 0xFFC27BA0u},
                 {"unknown", 0xFFFF00FFu}};
    // Read as 0x00BBGGRR, the open colour 0xFF0000 is pure blue, so class 0 must come out as QRgb
    // 0xFF0000FF; the barrier 0x00FF00 is green in either order, 0xFF00FF00.
    const StateColours colours = CellTypesTable(0xFF0000, 0x00FF00);
    ASSERT_EQ(std::size(table), std::size_t(kCellClassCount));
    for (std::uint8_t i = 0; i < kCellClassCount; ++i) {
        EXPECT_EQ(std::string(CellClassMeaning(i)), table[i].meaning) << int(i);
        EXPECT_EQ(CellClassColour(i, 0xFF0000, 0x00FF00), table[i].colour) << int(i);
        // The table's entry for the unpainted state of each class must match CellClassColour.
        EXPECT_EQ(colours[UnpaintedState(i)], table[i].colour) << int(i);
    }
    // The unknown class keeps its magenta whatever open and barrier colours are passed.
    EXPECT_EQ(CellClassColour(kUnknownCellClass, 0, 0), 0xFFFF00FFu);
}

// Converts the test's TColor constants to QRgb before asking the helper for the colour of a type.
QRgb ExpectedColour(std::uint32_t type) {
    return testing::TypeViewColour(type, ToQRgb(kOpen), ToQRgb(kBarrier));
}

// A map holding every type and some odd values, each cell drawn in its type's colour with
// map row height - 1 on top.
TEST(CellTypes, AMapOfEveryTypeIsDrawnInTheTableColours) {
    const std::uint32_t types[] = {0, 1,   2,   3,           4,           5,          6,
                                   7, 255, 256, 0x80000001u, 0xc2200005u, 0xFFFFFFFFu};
    // Only 13 types are listed, so typeAt gives indices 13 and 14 type 3.
    const int width = 5, height = 3;  // 15 cells, the last two of type 3
    TTessvaleMap map;
    map.width = width;
    map.height = height;
    map.tiles = TTileset(width, height);
    auto typeAt = [&](int x, int y) {
        const std::size_t i = std::size_t(y * width + x);
        return i < std::size(types) ? types[i] : 3u;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The tileset is indexed column first; writing through the reference sets the tile in
            // map.tiles that StateRowsOf reads.
            const TTileRef tile = map.tiles[std::size_t(x)][std::size_t(y)];
            tile.cellType = typeAt(x, y);
            // Only type 1 is marked blocked, so the flag agrees with the type.
            tile.blocked = tile.cellType == 1;
        }
    }
    const StateColours colours = CellTypesTable(kOpen, kBarrier);
    // At zoom 3 each cell fills a 3x3 block of pixels.
    for (int zoom : {1, 3}) {
        const QImage picture = RenderPicture(StateRowsOf(map), zoom, colours);
        ASSERT_EQ(picture.size(), QSize(width * zoom, height * zoom));
        for (int py = 0; py < picture.height(); ++py) {
            for (int px = 0; px < picture.width(); ++px) {
                // Map rows run bottom up: with height 3 and zoom 3, pixel rows 0 to 2 show map row
                // 2.
                const int x = px / zoom, y = height - 1 - py / zoom;
                EXPECT_EQ(picture.pixel(px, py), ExpectedColour(typeAt(x, y)))
                    << "zoom " << zoom << ", cell " << x << "," << y << " of type " << std::hex
                    << typeAt(x, y);
            }
        }
    }
}

// A painted cell shows the type it will be saved with, not the one it was loaded with.
TEST(CellTypes, APaintedCellShowsTheTypeItWillBeSavedWith) {
    // The cases show that a painted cell with a loaded type of 0 to 7 takes class 1 if blocked and
    // 0 if open. An unknown loaded type painted open stays class 7.
    const struct {
        std::uint32_t loaded;
        bool blocked;
        std::uint8_t cellClass;
    } cases[] = {{5, false, 0},     {5, true, 1}, {0x80000001u, false, 7},
                 {0x105, false, 7}, {3, true, 1}, {1, false, 0}};
    for (const auto& c : cases) {
        TTessvaleMap map;
        map.width = 1;
        map.height = 1;
        map.tiles = TTileset(1, 1);
        const TTileRef tile = map.tiles[0][0];
        tile.cellType = c.loaded;
        tile.blocked = c.blocked;
        tile.painted = true;
        SCOPED_TRACE(::testing::Message()
                     << std::hex << c.loaded << (c.blocked ? " painted a wall" : " painted open"));
        const StateRows states = StateRowsOf(map);
        // The class is read back from the state byte, the same byte the picture is drawn from.
        EXPECT_EQ(StateClass(states.row(0)[0]), c.cellClass);
        EXPECT_EQ(RenderPicture(states, 1, CellTypesTable(kOpen, kBarrier)).pixel(0, 0),
                  CellClassColour(c.cellClass, kOpen, kBarrier));
    }
}

// Zero columns give a null picture even with five rows; no tiles are ever made.
TEST(CellTypes, AMapWithoutColumnsHasNoCells) {
    TTessvaleMap map;
    map.width = 0;
    map.height = 5;
    EXPECT_TRUE(RenderPicture(StateRowsOf(map), 1, CellTypesTable(kOpen, kBarrier)).isNull());
}

}  // namespace
}  // namespace tessvale
