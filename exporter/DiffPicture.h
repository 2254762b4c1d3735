#pragma once

// The picture of a comparison: the new map dimmed, its changed cells in full colour and, at
// zoom 2 and more, each changed region outlined by a line of one pixel inside its edge. Where
// the maps differ in size the picture covers both; a cell only the old map has shows in its
// colour there, one neither has in black.

#include <QImage>
#include <string>

#include "StateColours.h"
#include "compare/MapComparison.h"

namespace tessvale {

inline constexpr QRgb kDiffOutline = 0xFFFF0000;

// colours: the view's table (TwoColourTable or CellTypesTable).
QImage DrawDiffPicture(const MapComparison& comparison, int zoom, const StateColours& colours);

// Writes it as PNG, BMP or JPEG, as the file name's suffix says, replacing the file there
// only once the new one is complete.
void WriteDiffPicture(const QImage& picture, const std::string& path);

}  // namespace tessvale
