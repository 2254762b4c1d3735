#include "ToolBox.h"

#include "BrushTool.h"
#include "FillTool.h"
#include "LineTool.h"
#include "RectangleTool.h"

namespace tessvale {

// In the order of ToolKind.
ToolBox::ToolBox(MapDocument& document, const std::int32_t& brushSize)
    : tools_{std::make_unique<BrushTool>(document, brushSize),
             std::make_unique<LineTool>(document, brushSize),
             std::make_unique<RectangleTool>(document), std::make_unique<FillTool>(document)} {}

ToolBox::~ToolBox() = default;

void ToolBox::mapChanged() {
    for (const auto& tool : tools_) {
        tool->cancel();
        tool->mapChanged();
    }
}

}  // namespace tessvale
