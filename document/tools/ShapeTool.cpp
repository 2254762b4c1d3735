/*
 * Keeps the press's cell and value until the release, then paints the subclass's shape rectangle
 * by rectangle.
 */
#include "ShapeTool.h"

#include "MapDocument.h"

namespace tessvale {

void ShapeTool::press(QPoint cell, PaintValue value, Qt::KeyboardModifiers) {
    if (dragging_ || !hasCells()) {
        return;
    }
    start_ = cell;
    value_ = value;
    dragging_ = true;
}

void ShapeTool::release(QPoint cell) {
    if (!dragging_) {
        return;
    }
    // The shape is taken before dragging_ clears, because shapeTo starts at start_ only during a
    // drag.
    const CellRects cells = shapeTo(cell);
    dragging_ = false;
    for (const QRect& rect : cells) {
        document_.paintBlock(rect, value_);
    }
}

bool ShapeTool::cancel() {
    const bool wasDragging = dragging_;
    dragging_ = false;
    return wasDragging;
}

CellRects ShapeTool::previewCells(QPoint cell) const {
    return shapeTo(cell);
}

CellRects ShapeTool::shapeTo(QPoint end) const {
    if (!hasCells()) {
        return {};
    }
    // Before a press both ends are the pointer's cell, so the preview shows a click's shape.
    return shape(nearestCell(dragging_ ? start_ : end), nearestCell(end));
}

}  // namespace tessvale
