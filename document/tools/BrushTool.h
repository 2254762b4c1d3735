#pragma once

#include "PaintTool.h"

namespace tessvale {

// The square brush: a press paints a square of brushSize cells that grows right and down
// from the pointer's cell, and a drag paints one at every cell on the way, so a fast drag
// leaves no gaps. Shift+press first draws a line of squares from the last cell painted.
class BrushTool : public PaintTool {
public:
    using PaintTool::PaintTool;

    void press(QPoint cell, PaintValue value, Qt::KeyboardModifiers modifiers) override;
    void move(QPoint cell, PaintValue value) override;
    void release(QPoint) override {}
    CellRects previewCells(QPoint cell) const override;
    void mapChanged() override { hasLastCell_ = false; }

private:
    void paintSquare(QPoint cell, PaintValue value);
    // Squares at the cells after `from` up to `to`.
    void paintLineFrom(QPoint from, QPoint to, PaintValue value);

    QPoint lastCell_;  // the pointer's cell at the last painting step
    bool hasLastCell_ = false;
};

}  // namespace tessvale
