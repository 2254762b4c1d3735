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

}  // namespace
}  // namespace tessvale
