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
    before_.swap(other.before_);
    std::swap(strokeTop_, other.strokeTop_);
    std::swap(strokeBottom_, other.strokeBottom_);
    std::swap(strokeChanged_, other.strokeChanged_);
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
    before_.reset();
    strokeTop_ = 0;
    strokeBottom_ = -1;
    strokeChanged_ = false;
}

void MapDocument::rememberBefore(std::uint64_t index, std::uint8_t flags) {
    if (!before_) {
        const std::uint64_t cells = std::uint64_t(map_.width) * std::uint64_t(map_.height);
        before_.reset(new std::uint8_t[(cells + 1) / 2]());
    }
    std::uint8_t& pair = before_[index / 2];
    const int shift = int(index % 2) * 4;
    if ((pair >> shift & 8) == 0) {
        pair = std::uint8_t(pair | (8 | flags) << shift);
    }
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
        bool rowChanged = false;
        for (int c = block.left(); c <= block.right(); ++c) {
            TTile& tile = row[c];
            const std::uint8_t before = FlagsOf(tile);
            if (before == after) {
                continue;
            }
            rememberBefore(first + std::uint64_t(c), before);
            rowChanged = true;
            tile.blocked = blocked;
            tile.painted = true;
            cells_[first + std::uint64_t(c)] = blocked ? 1 : 0;
        }
        if (rowChanged) {
            strokeTop_ = strokeChanged_ ? std::min(strokeTop_, r) : r;
            strokeBottom_ = std::max(strokeBottom_, r);
            strokeChanged_ = true;
        }
    }
    if (painted_) {
        painted_(block);
    }
    return block;
}

void MapDocument::endStroke() {
    if (!stroking_) {
        return;
    }
    stroking_ = false;
    // One entry a cell the stroke changed and did not change back: its flags before the
    // stroke's first change to it, and now.
    try {
        EditStepBuilder cells(map_.width);
        const auto columns = std::uint64_t(map_.width);
        for (int r = strokeTop_; before_ && r <= strokeBottom_; ++r) {
            const std::uint64_t first = std::uint64_t(r) * columns;
            for (std::uint64_t c = 0; c < columns; ++c) {
                const std::uint64_t index = first + c;
                const std::uint8_t pair = before_[index / 2];
                if (pair == 0) {
                    c += index % 2 == 0 ? 1 : 0;  // so is the other cell of the pair
                    continue;
                }
                const std::uint8_t remembered = pair >> (index % 2 * 4) & 15;
                // Every cell the stroke changed is painted now; the compact copy says the rest.
                const auto now = std::uint8_t(kPainted | (cells_[index] != 0 ? kBlocked : 0));
                if ((remembered & 8) != 0 && (remembered & 3) != now) {
                    cells.add(index, remembered & 3, now);
                }
            }
        }
        before_.reset();
        if (!cells.empty()) {
            history_.add(std::move(cells));
        }
    } catch (...) {
        // No memory for the step: the stroke stays painted but cannot be undone, so the
        // history goes, and with it any claim that the map is as saved.
        history_.clear();
        before_.reset();
        strokeChanged_ = false;
        throw;
    }
    strokeChanged_ = false;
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
    return strokeChanged_ || history_.currentState() != savedState_;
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
