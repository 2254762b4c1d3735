#include "RectangleTool.h"

#include <algorithm>

#include "MapDocument.h"

namespace tessvale {

void RectangleTool::press(QPoint cell, PaintValue value, Qt::KeyboardModifiers) {
    if (dragging_ || !hasCells()) {
        return;
    }
    start_ = cell;
    value_ = value;
    dragging_ = true;
}

void RectangleTool::release(QPoint cell) {
    if (!dragging_) {
        return;
    }
    const QRect rectangle = rectangleTo(cell);
    dragging_ = false;
    document_.paintBlock(rectangle, value_);
}

bool RectangleTool::cancel() {
    const bool wasDragging = dragging_;
    dragging_ = false;
    return wasDragging;
}

CellRects RectangleTool::previewCells(QPoint cell) const {
    if (!hasCells()) {
        return {};
    }
    return {rectangleTo(cell)};
}

// Before a press, the one cell a click would paint.
// Both corners are cells of the rectangle (QRect::normalized would leave them out).
QRect RectangleTool::rectangleTo(QPoint corner) const {
    const QPoint a = nearestCell(dragging_ ? start_ : corner), b = nearestCell(corner);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

}  // namespace tessvale
