#include "MapDocument.h"

#include <algorithm>
#include <utility>

namespace tessvale {
namespace {

std::uint8_t FlagsOf(const TTile& tile) {
    return std::uint8_t((tile.blocked ? kBlocked : 0) | (tile.painted ? kPainted : 0));
}

}  // namespace

MapDocument::MapDocument(TTessvaleMap map) : map_(std::move(map)), cells_(PictureCellsOf(map_)) {
    history_.clear();
    savedState_ = history_.currentState();
}

void MapDocument::swap(MapDocument& other) noexcept {
    std::swap(map_, other.map_);
    cells_.swap(other.cells_);
    history_.swap(other.history_);
    std::swap(savedState_, other.savedState_);
    std::swap(stroking_, other.stroking_);
    stroke_.swap(other.stroke_);
}

// Picture row r shows map row height - 1 - r.
TTile& MapDocument::cellAt(std::uint64_t index) const {
    const auto columns = std::uint64_t(map_.width);
    const auto row = std::size_t(std::uint64_t(map_.height) - 1 - index / columns);
    return map_.tiles.row(row)[index % columns];
}

void MapDocument::setFlags(std::uint64_t index, std::uint8_t flags) {
    TTile& tile = cellAt(index);
    tile.blocked = (flags & kBlocked) != 0;
    tile.painted = (flags & kPainted) != 0;
    cells_[index] = tile.blocked ? 1 : 0;
}

void MapDocument::beginStroke() {
    stroking_ = true;
    stroke_.clear();
}

QRect MapDocument::paintBlock(const QRect& cellRect, bool blocked) {
    if (!stroking_) {
        // A block painted on its own is a stroke of its own.
        beginStroke();
        const QRect block = paintBlock(cellRect, blocked);
        endStroke();
        return block;
    }
    const QRect block = cellRect.intersected(QRect(0, 0, map_.width, map_.height));
    if (block.isEmpty()) {
        return block;
    }
    const std::uint8_t after = (blocked ? kBlocked : 0) | kPainted;
    const auto columns = std::uint64_t(map_.width);
    for (int r = block.top(); r <= block.bottom(); ++r) {
        TTile* row = map_.tiles.row(std::size_t(map_.height - 1 - r));
        const std::uint64_t first = std::uint64_t(r) * columns;
        for (int c = block.left(); c <= block.right(); ++c) {
            TTile& tile = row[c];
            const std::uint8_t before = FlagsOf(tile);
            if (before == after) {
                continue;
            }
            stroke_.push_back({first + std::uint64_t(c), before, after});
            tile.blocked = blocked;
            tile.painted = true;
            cells_[first + std::uint64_t(c)] = blocked ? 1 : 0;
        }
    }
    return block;
}

void MapDocument::endStroke() {
    if (!stroking_) {
        return;
    }
    stroking_ = false;
    // One entry a cell: its flags before the stroke's first change to it, after its last.
    // Kept in place, so a long stroke needs no second list of its cells.
    std::stable_sort(stroke_.begin(), stroke_.end(),
                     [](const CellChange& a, const CellChange& b) { return a.index < b.index; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < stroke_.size();) {
        CellChange change = stroke_[i];
        while (++i < stroke_.size() && stroke_[i].index == change.index) {
        }
        change.after = FlagsOf(cellAt(change.index));
        if (change.after != change.before) {
            stroke_[kept++] = change;
        }
    }
    stroke_.resize(kept);
    try {
        if (!stroke_.empty()) {
            history_.add(stroke_, map_.width);
        }
    } catch (...) {
        // No memory for the step: the stroke stays painted but cannot be undone, so the
        // history goes, and with it any claim that the map is as saved.
        history_.clear();
        stroke_.clear();
        throw;
    }
    stroke_.clear();
    stroke_.shrink_to_fit();
}

ChangedCells MapDocument::undo() {
    return replay(false);
}

ChangedCells MapDocument::redo() {
    return replay(true);
}

// Sets the cells of the step to undo (their flags before it) or to redo (after it).
ChangedCells MapDocument::replay(bool forward) {
    if (forward ? !canRedo() : !canUndo()) {
        return {};
    }
    const EditStep* step = forward ? history_.toRedo() : history_.toUndo();
    ChangedCells changed =
        step->replay(forward, map_.width,
                     [this](std::uint64_t index, std::uint8_t flags) { setFlags(index, flags); });
    forward ? history_.redone() : history_.undone();
    return changed;
}

bool MapDocument::hasUnsavedChanges() const {
    return !stroke_.empty() || history_.currentState() != savedState_;
}

// A stroke still in progress (its release lost, say) is split here: what it painted so far
// becomes a step of its own, so the state named saved is the one written, and the rest of
// the drag is the next stroke.
void MapDocument::save(const std::string& path) {
    const bool resume = stroking_;
    try {
        endStroke();
        SaveMap(map_, path);
    } catch (...) {
        if (resume) {
            beginStroke();
        }
        throw;
    }
    savedState_ = history_.currentState();
    if (resume) {
        beginStroke();
    }
}

}  // namespace tessvale
