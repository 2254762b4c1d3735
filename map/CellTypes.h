#pragma once

// The cell types as the format's readers use them. A cell's type is its whole 32-bit value;
// each known type is a class of its own and every other value falls in one "unknown" class.

#include <cstdint>

namespace tessvale {

// Types 0 to 6 are classes 0 to 6.
inline constexpr std::uint8_t kUnknownCellClass = 7;
inline constexpr int kCellClassCount = 8;

constexpr std::uint8_t CellClassOf(std::uint32_t type) {
    return type < kUnknownCellClass ? std::uint8_t(type) : kUnknownCellClass;
}

// What a class means to the game, as the legend and the tooltip say it.
const char* CellClassMeaning(std::uint8_t cellClass);

// Whether players may stand on a cell of the class. Unknown types count as not walkable.
constexpr bool CellClassIsWalkable(std::uint8_t cellClass) {
    return cellClass == 0 || cellClass == 2 || cellClass == 3 || cellClass == 4 || cellClass == 6;
}

}  // namespace tessvale
