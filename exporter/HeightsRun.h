#pragma once

// --heights: the picture of the editor's heights view. Its heights are in the file's 20 bytes
// a cell, which the states' reader leaves out, so the map is read whole.

#include <QImage>
#include <string>

#include "ExportOptions.h"

namespace tessvale {

// Draws the heights picture of the map at path into picture, which must be the map's width
// and height times the zoom.
void DrawHeightsPicture(const std::string& path, const ExportOptions& options, QImage& picture);

}  // namespace tessvale
