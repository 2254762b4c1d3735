#pragma once

// The heights view's picture: the shaded ground (HeightShading.h) with the cell states over
// it. Walls cover the ground in the barrier colour at about 60 %, cliffs and water tint it in
// their types-view colours at about 40 %, every other cell shows the ground as it is. At zoom
// 3 and above each quarter of a cell shows the shading of its corner, where the shading holds
// the corners.

#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>

#include "CellState.h"
#include "HeightShading.h"
#include "TColor.h"

namespace tessvale {

// How each class of state covers the ground: out = (ground x keep + add) / 256 per channel,
// add holding the cover's colour already weighed (blue and green in addLow, red and alpha in
// addHigh, 16 bits each) and keep twice in 16 bits, so a drawer can take them in lanes.
struct HeightsCover {
    std::array<std::uint32_t, 8> keep{};
    std::array<std::uint32_t, 8> addLow{};
    std::array<std::uint32_t, 8> addHigh{};
};
HeightsCover HeightsCoverOf(TColor open, TColor barrier);

// The pixel of a cell of state over ground.
QRgb CoveredPixel(QRgb ground, std::uint8_t state, const HeightsCover& cover);

// Draws the cells of cellRect (picture columns and rows) into picture, zoom * width pixels
// wide, holding those rows. shading must be of the map of the states.
void DrawHeightsRect(const StateRows& states, const HeightShading& shading, int zoom,
                     const HeightsCover& cover, const QRect& cellRect, QImage& picture);

// The same into rows of pixels elsewhere: topLine is where the first pixel row of cell row
// cellRect.top() begins, at the picture's column 0, the rows stride bytes apart.
void DrawHeightsRows(const StateRows& states, const HeightShading& shading, int zoom,
                     const HeightsCover& cover, const QRect& cellRect, uchar* topLine,
                     qsizetype stride);

// A new picture of the whole map; an empty one for a map without cells.
QImage RenderHeightsPicture(const StateRows& states, const HeightShading& shading, int zoom,
                            const HeightsCover& cover);

// One picture row at zoom 1: the portable drawer, and the AVX2 one or nullptr where the
// processor (or the build) has none. The tests run both on the same rows. next, where given,
// holds the states of a row drawn after it (as many as the row), which a drawer may read ahead.
using HeightsRowFunction = void (*)(const std::uint8_t* states, const QRgb* ground, int width,
                                    const HeightsCover& cover, QRgb* line,
                                    const std::uint8_t* next);
void DrawHeightsRowPortable(const std::uint8_t* states, const QRgb* ground, int width,
                            const HeightsCover& cover, QRgb* line,
                            const std::uint8_t* next = nullptr);
HeightsRowFunction DrawHeightsRowAvx2IfSupported();

}  // namespace tessvale
