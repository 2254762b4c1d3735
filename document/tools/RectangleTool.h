#pragma once

#include "ShapeTool.h"

namespace tessvale {

// Every cell of the rectangle whose opposite corners are the pressed and the released cell,
// both included. The brush size does not matter; corners beyond the picture are taken to the
// nearest cell.
class RectangleTool : public ShapeTool {
public:
    using ShapeTool::ShapeTool;

protected:
    CellRects shape(QPoint from, QPoint to) const override;
};

}  // namespace tessvale
