#pragma once

// --heights: the picture of the editor's heights view, from a map read with its cells (the
// states' reader keeping the file's 20 bytes a cell as well), so the file is read once.

#include <QImage>
#include <cstdint>
#include <vector>

#include "ExportOptions.h"
#include "HeightShading.h"
#include "uGatPort2.h"

namespace tessvale {

// Draws the heights picture of the map into picture, which must be the map's width and height
// times the zoom. cells are the map's as LoadMapStates keeps them; shading is worked in and
// kept for the next map.
void DrawHeightsPicture(const TMapStates& map, const std::vector<std::uint8_t>& cells,
                        const ExportOptions& options, HeightShading& shading, QImage& picture);

}  // namespace tessvale
