#include "ToolBox.h"

#include "BrushTool.h"
#include "FillTool.h"
#include "LineTool.h"
#include "ReachTool.h"
#include "RectangleTool.h"

namespace tessvale {

// In the order of ToolKind.
ToolBox::ToolBox(MapDocument& document)
    : reach_(document),
      tools_{std::make_unique<BrushTool>(document), std::make_unique<LineTool>(document),
             std::make_unique<RectangleTool>(document), std::make_unique<FillTool>(document),
             std::make_unique<ReachTool>(document, reach_)} {}

ToolBox::~ToolBox() = default;

ReachTool& ToolBox::reachTool() const {
    return static_cast<ReachTool&>(*tools_[std::size_t(ToolKind::Reach)]);
}

void ToolBox::mapChanged() {
    reach_.mapChanged();
    for (const auto& tool : tools_) {
        tool->cancel();
        tool->mapChanged();
    }
}

void ToolBox::setBrushSize(int size) {
    for (const auto& tool : tools_) {
        tool->setBrushSize(size);
    }
}

void ToolBox::setView(CellView view) {
    for (const auto& tool : tools_) {
        tool->setView(view);
    }
}

}  // namespace tessvale
