#include "ReachTool.h"

#include "DocumentReach.h"

namespace tessvale {

ReachTool::ReachTool(MapDocument& document, DocumentReach& reach)
    : PaintTool(document), reach_(reach) {}

void ReachTool::press(QPoint cell, PaintValue, Qt::KeyboardModifiers modifiers) {
    if (!contains(cell)) {
        return;
    }
    if ((modifiers & Qt::ShiftModifier) != 0 && origin_) {
        target_ = cell;
    } else {
        origin_ = cell;
        target_.reset();
    }
    refresh();
}

void ReachTool::mapChanged() {
    origin_.reset();
    target_.reset();
    region_ = -1;
    walk_.reset();
}

void ReachTool::refresh() {
    const ReachAnalysis& analysis = reach_.analysis();
    region_ = origin_ ? analysis.labels().regionAt(*origin_) : -1;
    walk_.reset();
    // Cells of two regions have no walk between them: no search needs to say so.
    if (origin_ && target_ && region_ >= 0 && analysis.labels().regionAt(*target_) == region_) {
        walk_ = search_.find(analysis.cells(), *origin_, *target_);
    }
}

const ReachAnalysis& ReachTool::analysis() const {
    return reach_.analysis();
}

}  // namespace tessvale
