#pragma once

#include <QRect>

#include "PaintTool.h"

namespace tessvale {

// The square of size x size cells that grows right and down from cell, clipped to map.
QRect BrushSquare(QPoint cell, int size, const QRect& map);

// Every cell covered by brush squares at the cells of the line from `from` to `to`, clipped
// to map, as one rectangle a run of rows that cover the same columns.
CellRects BrushSquaresAlongLine(QPoint from, QPoint to, int size, const QRect& map);

}  // namespace tessvale
