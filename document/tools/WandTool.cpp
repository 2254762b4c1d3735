/*
 * Selects cells that look like the clicked one by flooding into found_, then combines the result
 * into the document's selection.
 */
#include "WandTool.h"

#include "MapDocument.h"
#include "RegionFlood.h"

namespace tessvale {

void WandTool::press(QPoint cell, PaintValue, Qt::KeyboardModifiers modifiers) {
    if (!contains(cell)) {
        return;
    }
    const Selection::Combine how = Selection::CombineOf(modifiers);
    // Only Add reaches across the whole map; Replace, Subtract and the other combines use the
    // joined region.
    if (how == Selection::Combine::Add) {
        SameCells(document_, cell, view_, nullptr, found_);
    } else {
        JoinedCells(document_, cell, view_, nullptr, found_);
    }
    document_.selection().combine(found_, how);
}

void WandTool::selectSameType(QPoint cell) {
    if (!contains(cell)) {
        return;
    }
    SameCells(document_, cell, view_, nullptr, found_);
    // Always replaces the selection, whatever modifiers are held.
    document_.selection().combine(found_, Selection::Combine::Replace);
}

}  // namespace tessvale
