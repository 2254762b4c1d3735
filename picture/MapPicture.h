#pragma once

// The map as a picture: every cell a zoom x zoom square in its palette colour, map columns
// from left to right and map row height - 1 at the top. Plain functions of the cells, so the
// editor, the exporter and the benchmarks draw exactly the same pixels.

#include <QImage>
#include <cstdint>
#include <vector>

#include "Palette.h"
#include "TColor.h"
#include "uGatPort2.h"

namespace tessvale {

// One byte a cell, in picture order: the picture's top row (map row height - 1) first, each
// row from column 0. Each byte is an index into the palette the cells are drawn with.
using PictureCells = std::vector<std::uint8_t>;
// The two-colour view's cells: 1 for a barrier and 0 for open ground.
PictureCells PictureCellsOf(const TTessvaleMap& map);

// One byte a cell, classOf(tile), in the same picture order.
template <class ClassOf>
PictureCells CellsInPictureOrder(const TTessvaleMap& map, ClassOf classOf) {
    PictureCells cells(std::size_t(map.width) * std::size_t(map.height));
    if (map.width == 0) {
        return cells;  // no columns: no rows to visit, however many the map claims
    }
    auto* out = cells.data();
    for (int r = 0; r < map.height; ++r) {
        const TTileRow row = map.tiles.row(std::size_t(map.height - 1 - r));
        for (int x = 0; x < map.width; ++x) {
            *out++ = classOf(TTile(row[std::size_t(x)]));
        }
    }
    return cells;
}

// A picture of width x height pixels in Format_RGB32, its pixels not yet drawn. Sizes are
// taken in 64 bits: a picture that no QImage can hold or that the machine has no memory for
// raises EOutOfMemory before anything is allocated.
QImage NewPicture(std::int64_t width, std::int64_t height);

// Draws every cell into picture, which must be zoom * width by zoom * height pixels.
void DrawPicture(const std::uint8_t* cells, int width, int height, int zoom, const Palette& palette,
                 QImage& picture);

// Draws the cells of one rectangle (picture columns and rows, inside the map) into picture,
// which must be zoom * width pixels wide and hold those rows.
void DrawCellRect(const std::uint8_t* cells, int width, int zoom, const Palette& palette,
                  const QRect& cellRect, QImage& picture);

// A new picture of the cells; an empty one for a map without cells.
QImage RenderPicture(const std::uint8_t* cells, int width, int height, int zoom,
                     const Palette& palette);

// One picture row at zoom 1. The quickest drawer this processor runs is used; the tests
// run every drawer it has on the same rows.
using PaletteRowFunction = void (*)(const std::uint8_t* cells, int width, const Palette& palette,
                                    QRgb* line);
void DrawPaletteRowPortable(const std::uint8_t* cells, int width, const Palette& palette,
                            QRgb* line);
// The AVX2 drawer, or nullptr where the processor (or the compiler) has none.
PaletteRowFunction DrawPaletteRowAvx2IfSupported();

// The two-colour view, cells of 0 (open) and 1 (barrier): the palette {open, barrier}.

inline void DrawPicture(const std::uint8_t* cells, int width, int height, int zoom, TColor open,
                        TColor barrier, QImage& picture) {
    DrawPicture(cells, width, height, zoom, TwoColourPalette(open, barrier), picture);
}

inline void DrawCellRect(const std::uint8_t* cells, int width, int zoom, TColor open,
                         TColor barrier, const QRect& cellRect, QImage& picture) {
    DrawCellRect(cells, width, zoom, TwoColourPalette(open, barrier), cellRect, picture);
}

inline QImage RenderPicture(const std::uint8_t* cells, int width, int height, int zoom, TColor open,
                            TColor barrier) {
    return RenderPicture(cells, width, height, zoom, TwoColourPalette(open, barrier));
}

using DrawRowFunction = void (*)(const std::uint8_t* cells, int width, QRgb open, QRgb barrier,
                                 QRgb* line);
inline void DrawRowPortable(const std::uint8_t* cells, int width, QRgb open, QRgb barrier,
                            QRgb* line) {
    DrawPaletteRowPortable(cells, width, MakePalette({open, barrier}), line);
}
DrawRowFunction DrawRowAvx2IfSupported();

}  // namespace tessvale
