#pragma once

#include "PaintTool.h"
#include "Selection.h"

namespace tessvale {

// A click selects the cells joined to the clicked one through their sides that look like it
// (in the types view: of its type; in the two-colour view: open or barrier as it is). Ctrl
// takes them away from the selection and Ctrl+Shift keeps those in both. Shift adds every cell
// of the map that looks like it, joined or not.
class WandTool : public PaintTool {
public:
    using PaintTool::PaintTool;

    void press(QPoint cell, PaintValue value, Qt::KeyboardModifiers modifiers) override;
    void move(QPoint, PaintValue) override {}
    void release(QPoint) override {}
    CellRects previewCells(QPoint) const override { return {}; }
    Qt::CursorShape cursorShape() const override { return Qt::PointingHandCursor; }

    // Every cell of the map that looks like cell, in place of the selection (Shift+W).
    void selectSameType(QPoint cell);

private:
    Selection found_;
};

}  // namespace tessvale
