#pragma once

// The map as a picture: every cell a zoom x zoom square in the open or the barrier colour,
// map columns from left to right and map row height - 1 at the top. Plain functions of the
// cells, so the editor, the exporter and the benchmarks draw exactly the same pixels.

#include <QImage>
#include <cstdint>
#include <vector>

#include "TColor.h"
#include "uGatPort2.h"

namespace tessvale {

// One byte a cell, 1 for a barrier and 0 for open ground, in picture order: the picture's
// top row (map row height - 1) first, each row from column 0.
using PictureCells = std::vector<std::uint8_t>;
PictureCells PictureCellsOf(const TTessvaleMap& map);

// A picture of width x height pixels in Format_RGB32, its pixels not yet drawn. Sizes are
// taken in 64 bits: a picture that no QImage can hold or that the machine has no memory for
// raises EOutOfMemory before anything is allocated.
QImage NewPicture(std::int64_t width, std::int64_t height);

// Draws every cell into picture, which must be zoom * width by zoom * height pixels.
void DrawPicture(const std::uint8_t* cells, int width, int height, int zoom, TColor open,
                 TColor barrier, QImage& picture);

// Draws the cells of one rectangle (picture columns and rows, inside the map) into picture,
// which must be zoom * width pixels wide and hold those rows.
void DrawCellRect(const std::uint8_t* cells, int width, int zoom, TColor open, TColor barrier,
                  const QRect& cellRect, QImage& picture);

// A new picture of the cells; an empty one for a map without cells.
QImage RenderPicture(const std::uint8_t* cells, int width, int height, int zoom, TColor open,
                     TColor barrier);

// One picture row at zoom 1. The quickest drawer this processor runs is used; the tests
// run every drawer it has on the same rows.
using DrawRowFunction = void (*)(const std::uint8_t* cells, int width, QRgb open, QRgb barrier,
                                 QRgb* line);
void DrawRowPortable(const std::uint8_t* cells, int width, QRgb open, QRgb barrier, QRgb* line);
// The AVX2 drawer, or nullptr where the processor (or the compiler) has none.
DrawRowFunction DrawRowAvx2IfSupported();

}  // namespace tessvale
