#pragma once

// The map's picture as a PNG, drawn straight from the cell states at any zoom, in indexed
// colour. The two-colour view is of bit depth 1, palette entry 0 the open colour and entry 1
// the barrier colour: two colours need no more, so the file is an eighth of an 8-bit one
// before compression. Any other view is of bit depth 4, its palette taken from its table.

#include <QImage>
#include <functional>

#include "ByteSink.h"
#include "CellState.h"
#include "StateColours.h"

namespace tessvale {

// The picture of the states, described rather than drawn: each cell a zoom x zoom square in
// its state's colour, as the drawers of MapPicture.h draw it.
struct StatePicture {
    StateRows states;
    int zoom = 1;
    StateColours colours{};
};

// What the PNG's palette holds. The table's entries, for bit depth 4: where a state's colour
// depends only on its lowest 4 bits or fewer, the colours of states 0 to 2^bits - 1 for the
// fewest such bits, each an entry of its own even where two are alike; otherwise the
// table's different colours in the order of the states, at most 16 of them.
enum class PngPalette {
    TwoColour,  // bit depth 1, open and barrier; the colours must be a two-colour table
    Present,    // bit depth 4, the entries the states use, in the table's order
    Whole,      // bit depth 4, every entry of the table
};

// Whether a PNG can hold the picture: each side at most 2^31 - 1 pixels.
bool FitsPng(const StatePicture& picture);

// Encodes the picture and hands the bytes to out, a block at a time. Throws
// std::invalid_argument for a picture without cells or for colours the palette cannot hold,
// std::runtime_error for a picture too large for the format (before writing anything) or
// when the library fails, std::bad_alloc when it runs out of memory, and whatever out throws.
void WritePng(const StatePicture& picture, PngPalette entries, ByteSink& out);

// A drawn picture (the heights view's, of more colours than a palette holds) as a 24-bit
// truecolour PNG. Throws as WritePng does.
void WriteRgbPng(const QImage& picture, ByteSink& out);

// The same for a picture drawn as it is written, a band of rows at a time: draw(top, count,
// band) fills rows top to top + count - 1, width pixels each, one after another in band.
using RgbBandDrawer = std::function<void(int top, int count, QRgb* band)>;
void WriteRgbPng(int width, int height, int rowsPerBand, const RgbBandDrawer& draw, ByteSink& out);

}  // namespace tessvale
