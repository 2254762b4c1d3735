#include "HeightsRun.h"

#include "HeightsPicture.h"

namespace tessvale {

void DrawHeightsPicture(const TMapStates& map, const std::vector<std::uint8_t>& cells,
                        const ExportOptions& options, HeightShading& shading, QImage& picture) {
    const int zoom = options.zoom;
    // Below zoom 3 a cell is one colour: its corners' shading is not needed.
    shading.shade(cells.data(), map.width, map.height,
                  zoom >= 3 ? HeightShading::Corners::Made : HeightShading::Corners::Left);
    DrawHeightsRect(StateRowsOf(map), shading, zoom,
                    HeightsCoverOf(options.openColor, options.barrierColor),
                    QRect(0, 0, map.width, map.height), picture);
}

}  // namespace tessvale
