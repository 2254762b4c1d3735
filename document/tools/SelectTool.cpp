/*
 * Runs one drag at a time: the press chooses between drawing a rectangle to combine into the
 * document's selection and carrying the selected cells. The release applies that choice, and
 * cancel drops it without changing the document.
 */
#include "SelectTool.h"

#include <algorithm>

#include "MapDocument.h"

namespace tessvale {

void SelectTool::press(QPoint cell, PaintValue, Qt::KeyboardModifiers modifiers) {
    // A second press during a drag is ignored, so the first press's start and mode stay in force.
    if (dragging() || !hasCells()) {
        return;
    }
    start_ = cell;
    const Selection& selection = document_.selection();
    const bool combining = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    if (!combining && selection.contains(cell)) {
        moving_ = true;
        copy_ = modifiers.testFlag(Qt::AltModifier);
        // The cells are copied at the press so that floatingCells can show them during the drag.
        // With from_, floatingAt places them: bounds at (2,3), a press at (5,5) and the pointer at
        // (7,5) draw them at (4,3).
        carried_ = CopyCells(document_, selection);
        from_ = selection.bounds().topLeft();
        return;
    }
    selecting_ = true;
    combine_ = Selection::CombineOf(modifiers);
}

void SelectTool::release(QPoint cell) {
    if (selecting_) {
        selecting_ = false;
        document_.selection().combine(rectangleTo(cell), combine_);
    } else if (moving_) {
        moving_ = false;
        carried_ = CellClip();
        // The offset is the release minus the press: a press at (5,5) and a release at (7,4) give
        // (2,-1).
        MoveSelectedCells(document_, cell - start_, copy_);
    }
}

bool SelectTool::cancel() {
    const bool wasDragging = dragging();
    selecting_ = moving_ = false;
    carried_ = CellClip();
    return wasDragging;
}

CellRects SelectTool::previewCells(QPoint cell) const {
    if (!selecting_) {
        return {};
    }
    return {rectangleTo(cell)};
}

// Both corners are cells of it; a corner beyond the picture is the nearest cell.
QRect SelectTool::rectangleTo(QPoint end) const {
    // Taking min and max makes the drag direction irrelevant: a start at (4,1) and an end at (2,3)
    // give (2,1)-(4,3).
    const QPoint a = nearestCell(start_), b = nearestCell(end);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

}  // namespace tessvale
