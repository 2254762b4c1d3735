#pragma once

// A cell as the document keeps it while it is edited: one byte a cell, so that strokes,
// undo and the pictures never have to touch the 44-byte cells of the map.
//
// The low four bits are what strokes change and the history keeps (the edit state):
//   bit 3     painted: a tool covered the cell since the load;
//   bits 0-2  for a painted cell the type it was painted (1 a wall, 0 open ground, 2 to 6
//             the other known types); for an unpainted one 1 for a barrier and 0 for open
//             ground. So a cell is a barrier exactly when these bits are 1.
// The high four bits are the cell's own and never change:
//   bit 4     the cell's type has no bits above its lowest byte, so a painted type shows as
//             itself (otherwise as an unknown value);
//   bits 5-7  the class the cell shows in the types view while it is unpainted.

#include <array>
#include <cstdint>

#include "CellTypeColours.h"
#include "uGatPort2.h"

namespace tessvale {

// How the cells are shown, and so what the bytes of the document's cell copy mean.
enum class CellView {
    Barriers,  // two colours: 1 for a barrier, 0 for open ground
    Types,     // every type: its class (CellTypes.h)
};

namespace editstate {
constexpr std::uint8_t kValue = 7;
constexpr std::uint8_t kPainted = 8;
constexpr std::uint8_t kEdit = 15;
constexpr std::uint8_t kTypeFitsByte = 16;
constexpr int kUnpaintedClassShift = 5;
}  // namespace editstate

// The edit state a cell painted with type takes.
constexpr std::uint8_t PaintedState(std::uint8_t type) {
    return std::uint8_t(editstate::kPainted | (type & editstate::kValue));
}

// The state of a cell of the map as it is.
std::uint8_t CellStateOf(const TTile& tile);
// Sets the cell's flags (blocked, painted, paintedType) to what state says.
void ApplyCellState(std::uint8_t state, TTile& tile);
void ApplyCellState(std::uint8_t state, const TTileRef& tile);

// The class each of the 256 states shows in a view.
using CellClassTable = std::array<std::uint8_t, 256>;
const CellClassTable& CellClassesIn(CellView view);

// The classes of eight states at once (a byte each), as CellClassesIn gives them one by one.
constexpr std::uint64_t ClassesOfEight(CellView view, std::uint64_t states) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    const std::uint64_t value = states & ones * editstate::kValue;
    // Bytes whose value is 1, all ones: the high bit of value ^ 1 plus 0x7F is clear.
    const std::uint64_t wall = ~((((value ^ ones) + ones * 0x7F) >> 7 & ones) * 0xFF);
    if (view == CellView::Barriers) {
        return wall & ones;
    }
    const std::uint64_t painted = (states >> 3 & ones) * 0xFF;
    const std::uint64_t shownAsPainted = (states >> 4 & ones) * 0xFF | wall;
    const std::uint64_t paintedClass =
        (value & shownAsPainted) | (ones * kUnknownCellClass & ~shownAsPainted);
    const std::uint64_t unpaintedClass = states >> editstate::kUnpaintedClassShift & ones * 7;
    return (paintedClass & painted) | (unpaintedClass & ~painted);
}

}  // namespace tessvale
