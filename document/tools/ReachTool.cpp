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
        clickedBlocked_ = false;
    } else {
        // A cell nobody stands on has no region to show, nor to follow through later edits.
        clickedBlocked_ = reach_.analysis().labels().regionAt(cell) < 0;
        origin_.reset();
        if (!clickedBlocked_) {
            origin_ = cell;
        }
        target_.reset();
    }
    refresh();
}

void ReachTool::mapChanged() {
    clear();
}

void ReachTool::clear() {
    origin_.reset();
    target_.reset();
    region_ = -1;
    walk_.reset();
    clickedBlocked_ = false;
}

void ReachTool::refresh() {
    region_ = -1;
    walk_.reset();
    // With nothing shown the servers' reading is not needed, and not brought up to date.
    if (!origin_) {
        return;
    }
    const ReachAnalysis& analysis = reach_.analysis();
    region_ = analysis.labels().regionAt(*origin_);
    // Cells of two regions have no walk between them: no search needs to say so.
    if (origin_ && target_ && region_ >= 0 && analysis.labels().regionAt(*target_) == region_) {
        walk_ = search_.find(analysis.cells(), *origin_, *target_);
    }
}

const ReachAnalysis& ReachTool::analysis() const {
    return reach_.analysis();
}

}  // namespace tessvale
