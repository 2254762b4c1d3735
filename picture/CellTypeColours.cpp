#include "CellTypeColours.h"

#include <array>

namespace tessvale {
namespace {

constexpr std::array<CellClass, kCellClassCount> kCellClasses = {{
    {"walkable", 0},
    {"not walkable (wall)", 0},
    {"walkable", 0xFF8FBC8Fu},
    {"walkable water", 0xFF4A86E8u},
    {"walkable", 0xFFB4A7D6u},
    {"not walkable, can be shot across (cliff, gap)", 0xFFE69138u},
    {"walkable", 0xFFC27BA0u},
    {"unknown", 0xFFFF00FFu},
}};

}  // namespace

const CellClass& CellClassAt(std::uint8_t index) {
    return kCellClasses.at(index);
}

QRgb CellClassColour(std::uint8_t cellClass, TColor open, TColor barrier) {
    switch (cellClass) {
        case 0:
            return ToQRgb(open);
        case 1:
            return ToQRgb(barrier);
        default:
            return CellClassAt(cellClass).colour;
    }
}

}  // namespace tessvale
