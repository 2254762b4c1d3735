#pragma once

// The colours of the cell types in the types view.

#include <QRgb>
#include <cstdint>

#include "CellTypes.h"
#include "MapPicture.h"
#include "Palette.h"
#include "TColor.h"
#include "uGatPort2.h"

namespace tessvale {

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
