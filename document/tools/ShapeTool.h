#pragma once

#include "PaintTool.h"

namespace tessvale {

// Press, drag and release: a shape from the pressed cell to the released one, painted at the
// release with the value of the button pressed; the preview follows it while it is dragged.
// A second button pressed during the drag changes nothing.
class ShapeTool : public PaintTool {
public:
    using PaintTool::PaintTool;

    void press(QPoint cell, PaintValue value, Qt::KeyboardModifiers modifiers) override;
    void move(QPoint, PaintValue) override {}
    void release(QPoint cell) override;
    bool cancel() override;
    bool dragging() const override { return dragging_; }
    CellRects previewCells(QPoint cell) const override;
    Qt::CursorShape cursorShape() const override { return Qt::CrossCursor; }

protected:
    // The cells of the shape from `from` to `to`, both the nearest cells of the map.
    virtual CellRects shape(QPoint from, QPoint to) const = 0;

private:
    // The shape to end, from the pressed cell; before a press, the one a click would paint.
    CellRects shapeTo(QPoint end) const;

    QPoint start_;
    PaintValue value_ = PaintValue::Open();
    bool dragging_ = false;
};

}  // namespace tessvale
