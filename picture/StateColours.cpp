/*
 * Fills a 256-entry table for each view by visiting every state value and storing its colour,
 * turned into Qt's form, at that state's index.
 */
#include "StateColours.h"

#include "CellState.h"
#include "CellTypeColours.h"

namespace tessvale {

StateColours TwoColourTable(TColor open, TColor barrier) {
    StateColours colours;
    for (int s = 0; s < 256; ++s) {
        // Every state that is not a barrier, whatever its class, takes the open colour.
        colours[std::size_t(s)] = ToQRgb(StateIsBarrier(std::uint8_t(s)) ? barrier : open);
    }
    return colours;
}

StateColours CellTypesTable(TColor open, TColor barrier) {
    StateColours colours;
    for (int s = 0; s < 256; ++s) {
        colours[std::size_t(s)] = CellClassColour(StateClass(std::uint8_t(s)), open, barrier);
    }
    return colours;
}

}  // namespace tessvale
