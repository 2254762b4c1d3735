#pragma once

// The map as a picture: every cell a zoom x zoom square in the colour its state has in the
// view's table, the picture's rows as StateRows gives them. Plain functions of the states,
// so the editor, the exporter and the benchmarks draw exactly the same pixels.

#include <QImage>
#include <QRect>
#include <cstdint>

#include "CellState.h"
#include "StateColours.h"

namespace tessvale {

// A picture of width x height pixels in Format_RGB32, its pixels not yet drawn. Sizes are
// taken in 64 bits: a picture that no QImage can hold or that the machine has no memory for
// raises EOutOfMemory before anything is allocated.
QImage NewPicture(std::int64_t width, std::int64_t height);

// Draws every cell into picture, which must be zoom * width by zoom * height pixels.
void DrawPicture(const StateRows& states, int zoom, const StateColours& colours, QImage& picture);

// Draws the cells of one rectangle (picture columns and rows, inside the map) into picture,
// which must be zoom * width pixels wide and hold those rows.
void DrawCellRect(const StateRows& states, int zoom, const StateColours& colours,
                  const QRect& cellRect, QImage& picture);

// A new picture of the states; an empty one for a map without cells.
QImage RenderPicture(const StateRows& states, int zoom, const StateColours& colours);

// A colour table as the row drawers take it, looked at once a draw: how few of a state's
// low bits its colour depends on, so that a drawer can hold the colours in registers.
struct RowColours {
    const StateColours* colours = nullptr;
    // 3, 4 or 8: colours[s] == colours[s & (2^lowBits - 1)] for every state s.
    int lowBits = 8;
    // The two-colour view's shape, or -1: the states whose low three bits are this value
    // take one colour, and all others one other colour.
    int singled = -1;
};
RowColours RowColoursOf(const StateColours& colours);

// One picture row at zoom 1; next, where given, holds the states of a row drawn after it
// (as many as the row), which a drawer may read ahead. The quickest drawer this processor
// runs is used; the tests run every drawer it has on the same rows.
using StateRowFunction = void (*)(const std::uint8_t* states, int width, const RowColours& colours,
                                  QRgb* line, const std::uint8_t* next);
void DrawStateRowPortable(const std::uint8_t* states, int width, const RowColours& colours,
                          QRgb* line, const std::uint8_t* next = nullptr);
// The AVX2 drawer, or nullptr where the processor (or the build) has none.
StateRowFunction DrawStateRowAvx2IfSupported();

}  // namespace tessvale

