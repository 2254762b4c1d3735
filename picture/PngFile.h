#pragma once

// The map's picture as a PNG, drawn straight from the cells at any zoom. The two-colour view
// is indexed colour of bit depth 1, palette entry 0 the open colour and entry 1 the barrier
// colour: two colours need no more, so the file is an eighth of an 8-bit one before
// compression. A picture of a larger palette is indexed colour of bit depth 4.

#include <cstdint>

#include "ByteSink.h"
#include "Palette.h"
#include "TColor.h"

namespace tessvale {

// The picture of cells, described rather than drawn: cells as MapPicture.h has them (one
// byte a cell, 1 for a barrier, the top row first), each a zoom x zoom square.
struct CellPicture {
    const std::uint8_t* cells = nullptr;
    int width = 0;   // in cells
    int height = 0;  // in cells
    int zoom = 1;
    TColor open = 0;
    TColor barrier = 0;
};

// Whether a PNG can hold the picture: each side at most 2^31 - 1 pixels.
bool FitsPng(const CellPicture& picture);

// Encodes the picture and hands the bytes to out, a block at a time. Throws
// std::invalid_argument for a picture without cells, std::runtime_error for one too large
// for the format (before writing anything) or when the library fails, std::bad_alloc when it
// runs out of memory, and whatever out throws.
void WritePng(const CellPicture& picture, ByteSink& out);

// The same picture over a palette: each cell's byte an index into palette, drawn as
// Palette::colourOf draws it.
struct PaletteCellPicture {
    const std::uint8_t* cells = nullptr;
    int width = 0;   // in cells
    int height = 0;  // in cells
    int zoom = 1;
    Palette palette;
};

// Which colours the PNG's palette holds: those the cells use, in palette order, or the whole
// palette (and any entry a cell outside it draws).
enum class PngPalette { Present, Whole };

bool FitsPng(const PaletteCellPicture& picture);

// A 4-bit indexed PNG, with the errors of WritePng above.
void WritePng(const PaletteCellPicture& picture, PngPalette entries, ByteSink& out);

}  // namespace tessvale
