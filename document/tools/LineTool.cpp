/*
 * Shapes a line tool's stroke as brush squares clipped to the map.
 */
#include "LineTool.h"

#include "BrushSquares.h"

namespace tessvale {

CellRects LineTool::shape(QPoint from, QPoint to) const {
    return BrushSquaresAlongLine(from, to, brushSize_, mapCells());
}

}  // namespace tessvale
