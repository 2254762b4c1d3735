#include "RectangleTool.h"

#include <algorithm>

namespace tessvale {

// Both corners are cells of the rectangle (QRect::normalized would leave them out).
CellRects RectangleTool::shape(QPoint a, QPoint b) const {
    return {QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())))};
}

}  // namespace tessvale
