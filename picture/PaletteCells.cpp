// Old interface, kept until the editor draws from states.

#include "PaletteCells.h"

#include "CellTypeColours.h"
#include "MapPicture.h"

namespace tessvale {
namespace {

// A cell's byte read as a state: its colour is that of its palette entry.
StateColours ColoursOf(const Palette& palette) {
    // Maps each of the 256 bytes through colourOf, which masks with indexMask: with two colours,
    // byte 5 (binary 101) takes entry 1 and byte 6 takes entry 0. The table therefore depends only
    // on the low 1, 3 or 4 bits, which RowColoursOf detects.
    StateColours colours;
    for (int b = 0; b < 256; ++b) {
        colours[std::size_t(b)] = palette.colourOf(std::uint8_t(b));
    }
    return colours;
}

}  // namespace

Palette TwoColourPalette(TColor open, TColor barrier) {
    Palette palette;
    palette.colours[0] = ToQRgb(open);
    palette.colours[1] = ToQRgb(barrier);
    palette.count = 2;
    return palette;
}

Palette CellTypesPalette(TColor open, TColor barrier) {
    Palette palette;
    // Entry i is the colour of class i, so a cell's class byte from TypeCellsOf indexes it
    // directly.
    for (int i = 0; i < kCellClassCount; ++i) {
        palette.colours[std::size_t(i)] = CellClassColour(std::uint8_t(i), open, barrier);
    }
    palette.count = kCellClassCount;
    return palette;
}

PictureCells PictureCellsOf(const TTessvaleMap& map) {
    // The tile's blocked value as one byte, which the two-colour palette's mask reads by its
    // lowest bit.
    return CellsInPictureOrder(map, [](const TTile& tile) { return std::uint8_t(tile.blocked); });
}

PictureCells TypeCellsOf(const TTessvaleMap& map) {
    return CellsInPictureOrder(map,
                               [](const TTile& tile) { return CellClassOf(SavedCellType(tile)); });
}

void DrawPicture(const std::uint8_t* cells, int width, int height, int zoom, const Palette& palette,
                 QImage& picture) {
    // Each call rebuilds the 256-entry state table from the palette before drawing.
    DrawPicture(StateRows::OfPictureOrder(cells, width, height), zoom, ColoursOf(palette), picture);
}

void DrawCellRect(const std::uint8_t* cells, int width, int zoom, const Palette& palette,
                  const QRect& cellRect, QImage& picture) {
    // Only the rows up to the rectangle's bottom are read, so the StateRows is made just that
    // tall.
    DrawCellRect(StateRows::OfPictureOrder(cells, width, cellRect.bottom() + 1), zoom,
                 ColoursOf(palette), cellRect, picture);
}

QImage RenderPicture(const std::uint8_t* cells, int width, int height, int zoom,
                     const Palette& palette) {
    return RenderPicture(StateRows::OfPictureOrder(cells, width, height), zoom, ColoursOf(palette));
}

QImage RenderPicture(const std::uint8_t* cells, int width, int height, int zoom, TColor open,
                     TColor barrier) {
    // Cells are drawn through the two-colour palette, so only each byte's lowest bit picks its
    // colour.
    return RenderPicture(cells, width, height, zoom, TwoColourPalette(open, barrier));
}

}  // namespace tessvale
