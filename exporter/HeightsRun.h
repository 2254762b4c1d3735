#pragma once

// --heights: the picture of the editor's heights view, from a map read with its cells (the
// states' reader keeping the file's 20 bytes a cell as well), so the file is read once.

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "ExportOptions.h"
#include "FileIo.h"
#include "HeightShading.h"
#include "uGatPort2.h"

namespace tessvale {

// Finishes the shading of the map in shading, begun while its cells were read
// (HeightShading::begin and arrived); shading keeps its blocks for the next map. cells are
// the map's as LoadMapStates keeps them.
void ShadeHeights(const TMapStates& map, const std::vector<std::uint8_t>& cells,
                  const ExportOptions& options, HeightShading& shading);

// Draws the heights picture of the shaded map into picture, which must be the map's width and
// height times the zoom.
void DrawHeightsPicture(const TMapStates& map, const HeightShading& shading,
                        const ExportOptions& options, QImage& picture);

// Writes the heights picture of the shaded map as a 24-bit PNG at path, drawn a few rows at a
// time as they are encoded: no picture of the whole map is made.
void WriteHeightsPng(const TMapStates& map, const HeightShading& shading,
                     const ExportOptions& options, const std::string& path, Existing existing);

}  // namespace tessvale
