#pragma once

// A view's colours: the colour each of the 256 cell states (CellState.h) is drawn in. Every
// picture, on screen and in a file, is drawn from the states through one of these.

#include <QRgb>
#include <array>

#include "TColor.h"

namespace tessvale {

using StateColours = std::array<QRgb, 256>;

// The two-colour view: barriers in the barrier colour, every other cell in the open colour.
StateColours TwoColourTable(TColor open, TColor barrier);

// The types view: each state in the colour of its class (CellTypeColours.h), class 0 in the
// open and class 1 in the barrier colour.
StateColours CellTypesTable(TColor open, TColor barrier);

}  // namespace tessvale
