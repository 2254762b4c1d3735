/*
 * Holds one tool for each ToolKind in an array indexed by the enum, plus a separate stamp tool
 * that current returns while stamping_ is set. Settings and map changes are passed on to the
 * tools. The reach reading is built before the tools so that the Reach tool can share it.
 */
#include "ToolBox.h"

#include "BrushTool.h"
#include "FillTool.h"
#include "LineTool.h"
#include "ReachTool.h"
#include "RectangleTool.h"
#include "SelectTool.h"
#include "StampTool.h"
#include "WandTool.h"

namespace tessvale {

// In the order of ToolKind.
ToolBox::ToolBox(MapDocument& document)
    : reach_(document),
      tools_{std::make_unique<BrushTool>(document),     std::make_unique<LineTool>(document),
             std::make_unique<RectangleTool>(document), std::make_unique<FillTool>(document),
             std::make_unique<SelectTool>(document),    std::make_unique<WandTool>(document),
             std::make_unique<ReachTool>(document, reach_)},
      stamp_(std::make_unique<StampTool>(document)) {}

ToolBox::~ToolBox() = default;

PaintTool& ToolBox::current() const {
    if (stamping_) {
        return *stamp_;
    }
    return *tools_[std::size_t(current_)];
}

// The cast holds because the Reach slot is filled with a ReachTool in the constructor.
ReachTool& ToolBox::reachTool() const {
    return static_cast<ReachTool&>(*tools_[std::size_t(ToolKind::Reach)]);
}

void ToolBox::choose(ToolKind kind) {
    dropStamp();
    current_ = kind;
}

// Any pending paste is dropped and the shared reach reading is updated first; each listed tool
// then has its drag cancelled before it is told of the change.
void ToolBox::mapChanged() {
    dropStamp();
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

// Unlike the brush size, the view also goes to the stamp tool, which can show the floating cells
// in it.
void ToolBox::setView(CellView view) {
    for (const auto& tool : tools_) {
        tool->setView(view);
    }
    stamp_->setView(view);
}

// The tool being replaced is cancelled first, so none of its drags outlives the switch to the
// stamp.
void ToolBox::startStamp(CellClip cells) {
    current().cancel();
    stamp_->setCells(std::move(cells));
    stamping_ = true;
}

// The clip is emptied, so the stamp holds no cells once it is dropped.
bool ToolBox::dropStamp() {
    const bool was = stamping_;
    stamping_ = false;
    stamp_->setCells(CellClip());
    return was;
}

}  // namespace tessvale
