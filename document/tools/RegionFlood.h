#pragma once

#include <QPoint>

#include "CellView.h"
#include "Selection.h"

namespace tessvale {

class MapDocument;

// The cells that look like cell in view (in the types view: of its type), into out, sized to
// the map. Where within holds cells, only cells within it count, and a cell outside it finds
// nothing. A cell outside the map finds nothing.

// Those joined to cell through their sides: the region a fill paints, a wand's click.
void JoinedCells(const MapDocument& document, QPoint cell, CellView view, const Selection* within,
                 Selection& out);
// Every such cell of the map, joined or not.
void SameCells(const MapDocument& document, QPoint cell, CellView view, const Selection* within,
               Selection& out);

}  // namespace tessvale
