#pragma once

#include "PaintTool.h"

namespace tessvale {

// Press, drag and release: every cell of the rectangle whose opposite corners are the
// pressed and the released cell, both included, painted at the release. The brush size
// does not matter; corners beyond the picture are taken to the nearest cell.
class RectangleTool : public PaintTool {
public:
    using PaintTool::PaintTool;

    void press(QPoint cell, PaintValue value, Qt::KeyboardModifiers modifiers) override;
    void move(QPoint, PaintValue) override {}
    void release(QPoint cell) override;
    bool cancel() override;
    bool dragging() const override { return dragging_; }
    CellRects previewCells(QPoint cell) const override;
    Qt::CursorShape cursorShape() const override { return Qt::CrossCursor; }

private:
    QRect rectangleTo(QPoint corner) const;

    QPoint start_;
    PaintValue value_;
    bool dragging_ = false;
};

}  // namespace tessvale
