// The views' colour tables, and the palette drawers of the old interface, which draw through
// them.

#include "StateColours.h"

#include <gtest/gtest.h>

#include "CellState.h"
#include "CellTypeColours.h"
#include "MapPicture.h"
#include "StateTables.h"
#include "TypeColours.h"

namespace tessvale {
namespace {

// The states of every kind: unpainted and painted, of types fitting a byte or not.
TEST(StateColours, TheTwoColourViewShowsBarriersAndNothingElse) {
    const TColor open = 0x0000FF, barrier = 0x00FF00;  // red and green, as 0x00BBGGRR
    const StateColours colours = TwoColourTable(open, barrier);
    for (int s = 0; s < 256; ++s) {
        const auto state = std::uint8_t(s);
        EXPECT_EQ(colours[state], StateIsBarrier(state) ? 0xFF00FF00u : 0xFFFF0000u) << s;
    }
    EXPECT_EQ(colours[UnpaintedState(1)], 0xFF00FF00u);
    EXPECT_EQ(colours[UnpaintedState(0x101)], 0xFFFF0000u);
    EXPECT_EQ(colours[PaintedState(UnpaintedState(0), 1)], 0xFF00FF00u);
    EXPECT_EQ(colours[PaintedState(UnpaintedState(1), 3)], 0xFFFF0000u);
}

TEST(StateColours, TheTypesViewShowsEachStatesClass) {
    const TColor open = 0x302010, barrier = 0xC0B0A0;
    const QRgb openRgb = ToQRgb(open), barrierRgb = ToQRgb(barrier);
    const StateColours colours = CellTypesTable(open, barrier);
    for (int s = 0; s < 256; ++s) {
        const auto state = std::uint8_t(s);
        EXPECT_EQ(colours[state], testing::TypeViewColour(StateClass(state), openRgb, barrierRgb))
            << s;
    }
    const struct {
        std::uint8_t state;
        std::uint32_t type;  // whose colour it shows
    } cases[] = {{UnpaintedState(5), 5},
                 {UnpaintedState(0x105), 7},
                 {UnpaintedState(0x80000001u), 7},
                 {PaintedState(UnpaintedState(7), 3), 3},
                 {PaintedState(UnpaintedState(0x105), 3), 7},
                 {PaintedState(UnpaintedState(0x105), 1), 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(colours[c.state], testing::TypeViewColour(c.type, openRgb, barrierRgb))
            << int(c.state);
    }
}

// Old interface, kept until the editor draws from states: class bytes in picture order over
// a palette draw what the state drawers draw of the same bytes as states.
TEST(StateColours, ThePaletteDrawersDrawAsTheTablesOfTheirViews) {
    const TColor open = 0x0000FF, barrier = 0x00FF00;
    const Palette twoColours = TwoColourPalette(open, barrier);
    ASSERT_EQ(twoColours.count, 2);
    EXPECT_EQ(twoColours.colours[0], 0xFFFF0000u);
    EXPECT_EQ(twoColours.colours[1], 0xFF00FF00u);
    const Palette types = CellTypesPalette(open, barrier);
    ASSERT_EQ(types.count, kCellClassCount);
    const int width = 37, height = 11;
    std::vector<std::uint8_t> cells = testing::RandomStates(std::size_t(width * height), 9);
    for (auto& cell : cells) {
        cell &= 7;
    }
    const StateRows rows = StateRows::OfPictureOrder(cells.data(), width, height);
    std::vector<std::uint8_t> barriers;
    for (const std::uint8_t cell : cells) {
        barriers.push_back(StateIsBarrier(cell) ? 1 : 0);
    }
    for (int zoom : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << "zoom " << zoom);
        const QImage twoColourPicture = RenderPicture(rows, zoom, TwoColourTable(open, barrier));
        EXPECT_EQ(RenderPicture(barriers.data(), width, height, zoom, twoColours),
                  twoColourPicture);
        EXPECT_EQ(RenderPicture(barriers.data(), width, height, zoom, open, barrier),
                  twoColourPicture);
        const QImage typesPicture = RenderPicture(rows, zoom, CellTypesTable(open, barrier));
        EXPECT_EQ(RenderPicture(cells.data(), width, height, zoom, types), typesPicture);

        QImage drawn = NewPicture(width * zoom, height * zoom);
        DrawPicture(cells.data(), width, height, zoom, types, drawn);
        EXPECT_EQ(drawn, typesPicture);
        drawn.fill(0);
        DrawCellRect(cells.data(), width, zoom, types, QRect(0, 0, width, height), drawn);
        EXPECT_EQ(drawn, typesPicture);
    }
}

}  // namespace
}  // namespace tessvale
