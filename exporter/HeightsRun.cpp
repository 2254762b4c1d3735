/*
 * Finishes a map's height shading and then draws the heights picture, either whole into a QImage
 * or a band at a time straight into a PNG file. ShadeHeights must run first, since both drawing
 * functions read the finished shading.
 */
#include "HeightsRun.h"

#include <algorithm>

#include "HeightsPicture.h"
#include "PictureFile.h"

namespace tessvale {

void ShadeHeights(const TMapStates& map, const std::vector<std::uint8_t>& cells,
                  const ExportOptions& options, HeightShading& shading) {
    // A shading already begun at the map's size, during the read, is kept as it is; begin is
    // called here only when its size is not the map's.
    if (shading.width() != map.width || shading.height() != map.height) {
        shading.begin(map.width, map.height);
    }
    // Below zoom 3 a cell is one colour: its corners' shading is not needed.
    shading.finish(cells.data(),
                   options.zoom >= 3 ? HeightShading::Corners::Made : HeightShading::Corners::Left);
}

void DrawHeightsPicture(const TMapStates& map, const HeightShading& shading,
                        const ExportOptions& options, QImage& picture) {
    DrawHeightsRect(StateRowsOf(map), shading, options.zoom,
                    HeightsCoverOf(options.openColor, options.barrierColor),
                    QRect(0, 0, map.width, map.height), picture);
}

void WriteHeightsPng(const TMapStates& map, const HeightShading& shading,
                     const ExportOptions& options, const std::string& path, Existing existing) {
    const int zoom = options.zoom;
    const StateRows states = StateRowsOf(map);
    const HeightsCover cover = HeightsCoverOf(options.openColor, options.barrierColor);
    // A band of cell rows of about 16 lines of pixels: the drawer reads ahead within it.
    const int cellRows = std::max(1, 16 / zoom);
    const int width = map.width * zoom;
    // The byte length of one pixel row of the band, computed in qsizetype rather than int.
    const auto stride = qsizetype(width) * qsizetype(sizeof(QRgb));
    WriteRgbPngFile(
        width, map.height * zoom, cellRows * zoom,
        [&](int top, int count, QRgb* band) {
            // top and count are in pixel lines; with bands of cellRows * zoom lines both divide by
            // zoom exactly, so zoom 5, top 15, count 15 draws cell rows 3 to 5.
            const int row = top / zoom;
            DrawHeightsRows(states, shading, zoom, cover, QRect(0, row, map.width, count / zoom),
                            reinterpret_cast<uchar*>(band), stride);
        },
        path, Durability::Unflushed, Links::Replace, InPlaceWrites::Refused, existing);
}

}  // namespace tessvale
