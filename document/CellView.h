#pragma once

// How the cells are shown, and so which cells look alike to the fill.

#include <cstdint>

#include "CellState.h"

namespace tessvale {

enum class CellView {
    Barriers,  // two colours: barriers and open ground
    Types,     // every type in a colour of its own
    Heights,   // the shaded ground, walls, water and cliffs over it; painted as two colours
};

// The states that look like one state in a view, as a test of its bits: (state & mask) ==
// value, or != value where equal is false.
struct StateMatch {
    std::uint8_t mask = 0;
    std::uint8_t value = 0;
    bool equal = true;

    constexpr bool contains(std::uint8_t state) const { return ((state & mask) == value) == equal; }
};

// In the two-colour view barriers look alike and so does all open ground, and the heights
// view fills as it does; in the types view the cells of one class do (unknown types are told
// apart by their whole value elsewhere).
constexpr StateMatch StatesLike(std::uint8_t state, CellView view) {
    if (view != CellView::Types) {
        return {cellstate::kClass, 1, StateIsBarrier(state)};
    }
    return {cellstate::kClass, StateClass(state), true};
}

}  // namespace tessvale
