#include "FillTool.h"

#include "MapDocument.h"
#include "RegionFlood.h"

namespace tessvale {

// Shift fills every cell of the map that looks like the clicked one, joined or not: a type
// replaced everywhere in one click. Within a selection the fill keeps to it.
void FillTool::press(QPoint cell, PaintValue value, Qt::KeyboardModifiers modifiers) {
    if (!contains(cell)) {
        return;
    }
    const std::uint8_t clicked = document_.stateAt(cell);
    // A region that has the value already is left alone: in the two-colour view one that looks
    // as the value paints, in the types view one whose type painting would not change.
    const bool types = view_ == CellView::Types;
    if (types ? document_.typeAfterPainting(cell, value) == document_.typeAt(cell)
              : StateIsBarrier(PaintedState(clicked, value.type())) == StateIsBarrier(clicked)) {
        return;
    }
    const Selection* within = &document_.selection();
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        SameCells(document_, cell, view_, within, region_);
    } else {
        JoinedCells(document_, cell, view_, within, region_);
    }
    const QRect bounds = region_.bounds();
    if (bounds.isEmpty()) {
        return;
    }
    for (int row = bounds.top(); row <= bounds.bottom(); ++row) {
        document_.paintMasked(row, region_.row(row), value);
    }
}

}  // namespace tessvale
