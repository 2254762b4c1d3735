#include "ReachTool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "DocumentReach.h"
#include "MapDocument.h"

namespace tessvale {

namespace {

// The least a walk between two cells can cost: the octile distance.
int LeastCost(QPoint from, QPoint to) {
    const int dx = std::abs(to.x() - from.x()), dy = std::abs(to.y() - from.y());
    return 14 * std::min(dx, dy) + 10 * (std::max(dx, dy) - std::min(dx, dy));
}

// Beyond this many cells changed, a new search costs less than looking through them.
constexpr std::int64_t kMostCellsLookedAt = 1 << 14;

}  // namespace

ReachTool::ReachTool(MapDocument& document, DocumentReach& reach)
    : PaintTool(document), reach_(reach) {
    document.addListener([this](const CellsChanged& change) { changed_ |= change.cells; });
}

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
    std::optional<Walk> before = std::exchange(walk_, std::nullopt);
    const QRect changed = std::exchange(changed_, QRect());
    // With nothing shown the servers' reading is not needed, and not brought up to date.
    if (!origin_) {
        return;
    }
    const ReachAnalysis& analysis = reach_.analysis();
    region_ = analysis.labels().regionAt(*origin_);
    // Cells of two regions have no walk between them: no search needs to say so.
    if (!target_ || region_ < 0 || analysis.labels().regionAt(*target_) != region_) {
        return;
    }
    // A stroke away from the walk mostly leaves it the cheapest: a search across the map
    // costs more than the stroke's update.
    if (before && before->cells.front() == *origin_ && before->cells.back() == *target_ &&
        walkStands(*before, changed)) {
        walk_ = std::move(before);
    } else {
        walk_ = search_.find(analysis.cells(), *origin_, *target_);
    }
}

// The walk's steps stand where no cell of it, nor a cell beside a diagonal step of it, changed:
// those lie within a cell of its own. A cheaper walk would have to pass a cell made passable
// or take a diagonal step newly opened, so pass within a cell of the changed ones; where even
// the least such a walk could cost is no less, none is cheaper.
bool ReachTool::walkStands(const Walk& walk, const QRect& changed) const {
    if (changed.isEmpty()) {
        return true;
    }
    const QRect near = changed.adjusted(-1, -1, 1, 1);
    if (std::int64_t(near.width()) * near.height() > kMostCellsLookedAt) {
        return false;
    }
    for (const QPoint& cell : walk.cells) {
        if (near.contains(cell)) {
            return false;
        }
    }
    const QPoint from = walk.cells.front(), to = walk.cells.back();
    for (int row = near.top(); row <= near.bottom(); ++row) {
        for (int column = near.left(); column <= near.right(); ++column) {
            const QPoint via(column, row);
            if (LeastCost(from, via) + LeastCost(via, to) < walk.cost) {
                return false;
            }
        }
    }
    return true;
}

const ReachAnalysis& ReachTool::analysis() const {
    return reach_.analysis();
}

}  // namespace tessvale
