/*
 * Map bounds helpers for the paint tools, read from the document's current width and height at
 * each call.
 */
#include "PaintTool.h"

#include <algorithm>

#include "MapDocument.h"

namespace tessvale {

QPoint PaintTool::nearestCell(QPoint cell) const {
    return {std::clamp(cell.x(), 0, document_.width() - 1),
            std::clamp(cell.y(), 0, document_.height() - 1)};
}

bool PaintTool::hasCells() const {
    return document_.width() > 0 && document_.height() > 0;
}

bool PaintTool::contains(QPoint cell) const {
    return mapCells().contains(cell);
}

// For example, a 40 by 30 map spans columns 0..39 and rows 0..29.
QRect PaintTool::mapCells() const {
    return QRect(0, 0, document_.width(), document_.height());
}

}  // namespace tessvale
