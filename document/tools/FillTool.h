#pragma once

#include "PaintTool.h"
#include "Selection.h"

namespace tessvale {

// A click paints the region of the clicked cell: the cells joined to it through their
// edges that look the same as it (in the types view: of the same type), up to the map's
// edges. A region that has the value already is left as it is. Shift+click fills every cell
// that looks the same, joined or not.
class FillTool : public PaintTool {
public:
    using PaintTool::PaintTool;

    void press(QPoint cell, PaintValue value, Qt::KeyboardModifiers modifiers) override;
    void move(QPoint, PaintValue) override {}
    void release(QPoint) override {}
    // What a click fills is not shown: finding it costs as much as filling it.
    CellRects previewCells(QPoint) const override { return {}; }
    Qt::CursorShape cursorShape() const override { return Qt::PointingHandCursor; }

private:
    Selection region_;  // kept between clicks, so a click on a large map reuses its memory
};

}  // namespace tessvale
