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

Palette CellTypesPalette(TColor open, TColor barrier) {
    Palette palette;
    for (std::size_t i = 0; i < kCellClasses.size(); ++i) {
        palette.colours[i] = kCellClasses[i].colour;
    }
    palette.colours[0] = ToQRgb(open);
    palette.colours[1] = ToQRgb(barrier);
    palette.count = kCellClassCount;
    return palette;
}

PictureCells TypeCellsOf(const TTessvaleMap& map) {
    return CellsInPictureOrder(map,
                               [](const TTile& tile) { return CellClassOf(SavedCellType(tile)); });
}

}  // namespace tessvale
