#pragma once

#include "CellClip.h"
#include "PaintTool.h"
#include "Selection.h"

namespace tessvale {

// Press, drag and release selects the rectangle between the pressed and the released cell,
// both included; Shift adds it to the selection, Ctrl takes it away, both keep the cells in
// both. A drag that starts inside the selection (with neither held) moves its cells instead,
// landing them at the release; Alt copies them.
class SelectTool : public PaintTool {
public:
    using PaintTool::PaintTool;

    void press(QPoint cell, PaintValue value, Qt::KeyboardModifiers modifiers) override;
    void move(QPoint, PaintValue) override {}
    void release(QPoint cell) override;
    bool cancel() override;
    bool dragging() const override { return selecting_ || moving_; }
    // While a rectangle is dragged, the rectangle.
    CellRects previewCells(QPoint cell) const override;
    Qt::CursorShape cursorShape() const override { return Qt::CrossCursor; }
    const CellClip* floatingCells() const override { return moving_ ? &carried_ : nullptr; }
    QPoint floatingAt(QPoint cell) const override { return from_ + (cell - start_); }
    void mapChanged() override { cancel(); }

    bool selecting() const { return selecting_; }

private:
    QRect rectangleTo(QPoint end) const;

    QPoint start_;
    Selection::Combine combine_ = Selection::Combine::Replace;
    bool selecting_ = false;
    bool moving_ = false;
    bool copy_ = false;
    CellClip carried_;
    QPoint from_;  // the carried cells' top-left at the press
};

}  // namespace tessvale
