#pragma once

// Which cells players may stand on, as the common servers decide it. Their map cache keeps a
// cell's lowest type byte: 0, 2, 3, 4 and 6 are walkable, 1 (wall) and 5 (cliff) are not, and
// any other byte is unknown, blocked with a warning. The map's last file column and last file
// row (the picture's top row) are never passable. Players step in eight directions, a diagonal
// only where both cells beside it are passable, so a cell's reach is its 4-connected region.

#include <cstdint>

#include "CellState.h"
#include "GatLayout.h"

namespace tessvale {

// Common servers refuse maps wider or higher than this.
inline constexpr int kLargestServerMapSide = 512;
// The servers' path search: a straight step costs 10, a diagonal 14.
inline constexpr int kStraightStepCost = 10;
inline constexpr int kDiagonalStepCost = 14;

constexpr bool LowTypeByteIsWalkable(std::uint8_t low) {
    return low == 0 || low == 2 || low == 3 || low == 4 || low == 6;
}
constexpr bool LowTypeByteIsKnown(std::uint8_t low) {
    return low <= 6;
}

// The lowest byte of the type a cell is saved with. cell: its 20 file bytes, needed only for
// an unpainted cell of an unknown class (whose byte the state does not keep); without them
// such a cell counts as unknown.
inline std::uint8_t LowTypeByteOf(std::uint8_t state, const std::uint8_t* cell) {
    if (StateIsPainted(state)) {
        return StatePaintedType(state);
    }
    if (StateClass(state) != kUnknownCellClass) {
        return StateClass(state);
    }
    return cell != nullptr ? cell[gat::kTypeOffset] : kUnknownCellClass;
}

// Whether the type a cell is saved with has bits above its lowest byte: a painted wall and a
// barrier are saved as exactly 1.
constexpr bool TypeHasUpperBytes(std::uint8_t state) {
    return (state & cellstate::kTypeFitsByte) == 0 && !StateIsBarrier(state);
}

}  // namespace tessvale
