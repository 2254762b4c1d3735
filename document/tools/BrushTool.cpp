/*
 * Paints square brush stamps through the document. A press stamps one square, or with Shift after
 * an earlier press, a line of squares. Each move stamps along the line from the last cell.
 * lastCell_ links steps in order, so each step starts where the one before it ended.
 */
#include "BrushTool.h"

#include "BrushSquares.h"
#include "LineCells.h"
#include "MapDocument.h"

namespace tessvale {

void BrushTool::press(QPoint cell, PaintValue value, Qt::KeyboardModifiers modifiers) {
    if (modifiers.testFlag(Qt::ShiftModifier) && hasLastCell_) {
        paintLineFrom(lastCell_, cell, value);
    } else {
        paintSquare(cell, value);
    }
    lastCell_ = cell;
    hasLastCell_ = true;
}

void BrushTool::move(QPoint cell, PaintValue value) {
    // Uses lastCell_ as left by the press or the last move, so the squares of a drag join up.
    paintLineFrom(lastCell_, cell, value);
    lastCell_ = cell;
}

CellRects BrushTool::previewCells(QPoint cell) const {
    if (!hasCells()) {
        return {};
    }
    return {BrushSquare(nearestCell(cell), brushSize_,
                        QRect(0, 0, document_.width(), document_.height()))};
}

// A pointer beyond the picture paints the map's edge cells: the square starts at the
// nearest cell.
void BrushTool::paintSquare(QPoint cell, PaintValue value) {
    if (hasCells()) {
        document_.paintBlock(QRect(nearestCell(cell), QSize(brushSize_, brushSize_)), value);
    }
}

void BrushTool::paintLineFrom(QPoint from, QPoint to, PaintValue value) {
    if (from == to) {
        paintSquare(to, value);
        return;
    }
    ForEachLineCell(from, to, [&](QPoint cell) {
        // The previous step already painted from, so it is skipped here.
        if (cell != from) {
            paintSquare(cell, value);
        }
    });
}

}  // namespace tessvale
