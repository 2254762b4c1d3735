#pragma once

#include "CellClip.h"
#include "PaintTool.h"

namespace tessvale {

// A paste waiting to be placed: the copied cells float under the pointer, their top-left cell
// at the pointer's cell, and each click places them there, one step a click.
class StampTool : public PaintTool {
public:
    using PaintTool::PaintTool;

    void setCells(CellClip cells) { cells_ = std::move(cells); }
    const CellClip& cells() const { return cells_; }

    void press(QPoint cell, PaintValue value, Qt::KeyboardModifiers modifiers) override;
    void move(QPoint, PaintValue) override {}
    void release(QPoint) override {}
    CellRects previewCells(QPoint) const override { return {}; }
    Qt::CursorShape cursorShape() const override { return Qt::CrossCursor; }
    const CellClip* floatingCells() const override { return &cells_; }

private:
    CellClip cells_;
};

}  // namespace tessvale
