#pragma once

#include "ShapeTool.h"

namespace tessvale {

// A line of brush squares from the pressed cell to the released one. Ends beyond the
// picture are taken to the nearest cell.
class LineTool : public ShapeTool {
public:
    using ShapeTool::ShapeTool;

protected:
    CellRects shape(QPoint from, QPoint to) const override;
};

}  // namespace tessvale
