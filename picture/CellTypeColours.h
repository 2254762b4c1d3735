#pragma once

// The colours of the cell types in the types view.

#include <QRgb>
#include <cstdint>

#include "CellTypes.h"
#include "TColor.h"

namespace tessvale {

struct CellClass {
    const char* meaning;
    QRgb colour;  // for classes 0 and 1 the open and barrier colours chosen at run time instead
};

// The class of that index, for indices below kCellClassCount.
const CellClass& CellClassAt(std::uint8_t index);

// The colour the types view gives a class below kCellClassCount: its own, or the open colour
// for class 0 and the barrier colour for class 1.
QRgb CellClassColour(std::uint8_t cellClass, TColor open, TColor barrier);

}  // namespace tessvale

