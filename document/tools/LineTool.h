#pragma once

#include "PaintTool.h"

namespace tessvale {

// Press, drag and release: a line of brush squares from the pressed cell to the released
// one, painted at the release. Ends beyond the picture are taken to the nearest cell.
class LineTool : public PaintTool {
public:
    LineTool(MapDocument& document, const std::int32_t& brushSize)
        : PaintTool(document), brushSize_(brushSize) {}

    void press(QPoint cell, PaintValue value, Qt::KeyboardModifiers modifiers) override;
    void move(QPoint cell, PaintValue value) override;
    void release(QPoint cell) override;
    bool cancel() override;
    bool dragging() const override { return dragging_; }
    CellRects previewCells(QPoint cell) const override;
    Qt::CursorShape cursorShape() const override { return Qt::CrossCursor; }

private:
    CellRects lineTo(QPoint end) const;

    const std::int32_t& brushSize_;
    QPoint start_;
    PaintValue value_;
    bool dragging_ = false;
};

}  // namespace tessvale
