#pragma once

// Old interface, kept until the editor draws from states: a second copy of the cells, one
// class byte a cell in picture order, drawn through a palette of up to 16 colours. Each
// function here draws through the drawers of MapPicture.h.

#include <QImage>
#include <QRect>
#include <QRgb>
#include <array>
#include <cstdint>
#include <vector>

#include "TColor.h"
#include "uGatPort2.h"

namespace tessvale {

// The colours a picture's cells are drawn in: a cell's byte is its index here.
struct Palette {
    static constexpr int kMaxColours = 16;
    std::array<QRgb, kMaxColours> colours{};  // entries from count on are unused
    int count = 0;

    // The bits of a cell's byte that pick its entry: the lowest one for up to 2 colours, the
    // lowest three for up to 8, the lowest four beyond.
    std::uint8_t indexMask() const { return count <= 2 ? 1 : count <= 8 ? 7 : 15; }
    QRgb colourOf(std::uint8_t cell) const { return colours[cell & indexMask()]; }
};

// Entry 0 the open colour, entry 1 the barrier colour.
Palette TwoColourPalette(TColor open, TColor barrier);
// The types view: each class's colour (CellClassColour) at its index.
Palette CellTypesPalette(TColor open, TColor barrier);

// One byte a cell, in picture order: the picture's top row (map row height - 1) first.
using PictureCells = std::vector<std::uint8_t>;
// 1 for a barrier and 0 for open ground.
PictureCells PictureCellsOf(const TTessvaleMap& map);
// The class of the type the cell would be saved with.
PictureCells TypeCellsOf(const TTessvaleMap& map);

// One byte a cell, classOf(tile), in picture order.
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

void DrawPicture(const std::uint8_t* cells, int width, int height, int zoom, const Palette& palette,
                 QImage& picture);
void DrawCellRect(const std::uint8_t* cells, int width, int zoom, const Palette& palette,
                  const QRect& cellRect, QImage& picture);
QImage RenderPicture(const std::uint8_t* cells, int width, int height, int zoom,
                     const Palette& palette);
// Cells of 0 (open) and 1 (barrier).
QImage RenderPicture(const std::uint8_t* cells, int width, int height, int zoom, TColor open,
                     TColor barrier);

}  // namespace tessvale
