#pragma once

// The cell types as the format's readers use them, and the types view's palette over them.
// A cell's type is its whole 32-bit value; each known type is a class of its own and every
// other value falls in one "unknown" class.

#include <QRgb>
#include <cstdint>

#include "MapPicture.h"
#include "Palette.h"
#include "TColor.h"
#include "uGatPort2.h"

namespace tessvale {

// Types 0 to 6 are classes 0 to 6.
constexpr std::uint8_t kUnknownCellClass = 7;
constexpr int kCellClassCount = 8;

constexpr std::uint8_t CellClassOf(std::uint32_t type) {
    return type < kUnknownCellClass ? std::uint8_t(type) : kUnknownCellClass;
}

struct CellClass {
    const char* meaning;
    QRgb colour;  // for classes 0 and 1 the open and barrier colours chosen at run time instead
};

// The class of that index, for indices below kCellClassCount.
const CellClass& CellClassAt(std::uint8_t index);

// The types view: the type table's colours, class 0 in the open and class 1 in the barrier
// colour.
Palette CellTypesPalette(TColor open, TColor barrier);

// One class byte a cell, in picture order as PictureCellsOf has it: the class of the type
// the cell would be saved with, so a painted cell shows what the file will hold.
PictureCells TypeCellsOf(const TTessvaleMap& map);

}  // namespace tessvale
