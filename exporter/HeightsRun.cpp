#include "HeightsRun.h"

#include <stdexcept>

#include "HeightShading.h"
#include "HeightsPicture.h"
#include "uGatPort2.h"

namespace tessvale {

void DrawHeightsPicture(const std::string& path, const ExportOptions& options, QImage& picture) {
    TTessvaleMap map;
    LoadMap(path, map);
    const int zoom = options.zoom;
    // The file changed under us since its states were read.
    if (std::int64_t(map.width) * zoom != picture.width() ||
        std::int64_t(map.height) * zoom != picture.height()) {
        throw std::runtime_error("The map changed while it was read.");
    }
    // Below zoom 3 a cell is one colour: its corners' shading is not needed.
    const HeightShading shading(
        map, zoom >= 3 ? HeightShading::Corners::Made : HeightShading::Corners::Left);
    DrawHeightsRect(StateRowsOf(map), shading, zoom,
                    HeightsCoverOf(options.openColor, options.barrierColor),
                    QRect(0, 0, map.width, map.height), picture);
}

}  // namespace tessvale
