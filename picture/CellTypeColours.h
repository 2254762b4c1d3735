#pragma once

// The colours of the cell types in the types view; what they mean is in CellTypes.h.

#include <QRgb>
#include <cstdint>

#include "CellTypes.h"
#include "TColor.h"

namespace tessvale {

// The colour the types view gives a class below kCellClassCount: its own, or the open colour
// for class 0 and the barrier colour for class 1.
QRgb CellClassColour(std::uint8_t cellClass, TColor open, TColor barrier);

}  // namespace tessvale
