#include "LineTool.h"

#include "BrushSquares.h"
#include "MapDocument.h"

namespace tessvale {

// A second button pressed during the drag changes nothing: the first one chose the value.
void LineTool::press(QPoint cell, PaintValue value, Qt::KeyboardModifiers) {
    if (dragging_ || !hasCells()) {
        return;
    }
    start_ = cell;
    value_ = value;
    dragging_ = true;
}

void LineTool::move(QPoint, PaintValue) {}

void LineTool::release(QPoint cell) {
    if (!dragging_) {
        return;
    }
    const CellRects line = lineTo(cell);
    dragging_ = false;
    for (const QRect& rows : line) {
        document_.paintBlock(rows, value_);
    }
}

bool LineTool::cancel() {
    const bool wasDragging = dragging_;
    dragging_ = false;
    return wasDragging;
}

CellRects LineTool::previewCells(QPoint cell) const {
    return lineTo(cell);
}

// Before a press, the one square a click would paint.
CellRects LineTool::lineTo(QPoint end) const {
    if (!hasCells()) {
        return {};
    }
    const QPoint from = dragging_ ? start_ : end;
    return BrushSquaresAlongLine(nearestCell(from), nearestCell(end), brushSize_,
                                 QRect(0, 0, document_.width(), document_.height()));
}

}  // namespace tessvale
