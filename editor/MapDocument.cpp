#include "MapDocument.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tessvale {
namespace {

// A stroke remembers the states of a row's cells in chunks of this many, two a byte.
constexpr int kChunk = 64;
constexpr int kChunkBytes = kChunk / 2;
constexpr std::uint64_t kOnes = 0x0101010101010101u;

std::uint64_t Load8(const std::uint8_t* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Each byte of two remembered states as two bytes of one state each.
constexpr std::array<std::uint16_t, 256> kSpread = [] {
    std::array<std::uint16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[std::size_t(byte)] = std::uint16_t((byte & 15) | (byte >> 4) << 8);
    }
    return table;
}();

// The eight states remembered in four bytes, a byte each.
std::uint64_t Unpack8(const std::uint8_t* p) {
    return std::uint64_t(kSpread[p[0]]) | std::uint64_t(kSpread[p[1]]) << 16 |
           std::uint64_t(kSpread[p[2]]) << 32 | std::uint64_t(kSpread[p[3]]) << 48;
}

}  // namespace

MapDocument::MapDocument(TTessvaleMap map, CellView view)
    : map_(std::move(map)), states_(CellsInPictureOrder(map_, CellStateOf)), view_(view) {
    const CellClassTable& classes = CellClassesIn(view_);
    const CellClassTable& types = CellClassesIn(CellView::Types);
    cells_.resize(states_.size());
    for (std::size_t i = 0; i < states_.size(); ++i) {
        cells_[i] = classes[states_[i]];
        ++typeCounts_[types[states_[i]]];
    }
    history_.clear();
    savedState_ = history_.currentState();
}

void MapDocument::swap(MapDocument& other) noexcept {
    std::swap(map_, other.map_);
    states_.swap(other.states_);
    cells_.swap(other.cells_);
    std::swap(view_, other.view_);
    std::swap(typeCounts_, other.typeCounts_);
    std::swap(unsynced_, other.unsynced_);
    history_.swap(other.history_);
    std::swap(savedState_, other.savedState_);
    std::swap(stroking_, other.stroking_);
    before_.swap(other.before_);
    touched_.swap(other.touched_);
    std::swap(chunksPerRow_, other.chunksPerRow_);
    std::swap(strokeTop_, other.strokeTop_);
    std::swap(strokeBottom_, other.strokeBottom_);
    std::swap(strokeChanged_, other.strokeChanged_);
}

const TTessvaleMap& MapDocument::map() const {
    syncTiles();
    return map_;
}

void MapDocument::syncTiles() const {
    if (unsynced_.isEmpty()) {
        return;
    }
    const auto columns = std::uint64_t(map_.width);
    for (int r = unsynced_.top(); r <= unsynced_.bottom(); ++r) {
        TTile* row = map_.tiles.row(std::size_t(map_.height - 1 - r));
        const std::uint8_t* states = states_.data() + std::uint64_t(r) * columns;
        for (int c = unsynced_.left(); c <= unsynced_.right(); ++c) {
            ApplyCellState(states[c], row[c]);
        }
    }
    unsynced_ = QRect();
}

// Picture row r shows map row height - 1 - r.
TTile& MapDocument::cellAt(std::uint64_t index) const {
    const auto columns = std::uint64_t(map_.width);
    const auto row = std::size_t(std::uint64_t(map_.height) - 1 - index / columns);
    return map_.tiles.row(row)[index % columns];
}

void MapDocument::setView(CellView view) {
    if (view == view_) {
        return;
    }
    view_ = view;
    const CellClassTable& classes = CellClassesIn(view_);
    for (std::size_t i = 0; i < states_.size(); ++i) {
        cells_[i] = classes[states_[i]];
    }
}

std::uint8_t MapDocument::classAfterPainting(std::uint64_t index, PaintValue value) const {
    return CellClassesIn(view_)[(states_[index] & ~cellstate::kEdit) | PaintedState(value.type)];
}

std::uint32_t MapDocument::typeAt(QPoint cell) const {
    const std::uint64_t index =
        std::uint64_t(cell.y()) * std::uint64_t(map_.width) + std::uint64_t(cell.x());
    TTile tile = cellAt(index);
    ApplyCellState(states_[index], tile);
    return SavedCellType(tile);
}

const std::array<std::uint32_t, 4>& MapDocument::valuesAt(QPoint cell) const {
    return cellAt(std::uint64_t(cell.y()) * std::uint64_t(map_.width) + std::uint64_t(cell.x()))
        .values;
}

// Eight cells at a time where they are alike, as large shapes over even ground mostly are.
bool MapDocument::setEditStates(std::uint64_t index, std::uint64_t count, std::uint8_t edit) {
    std::uint8_t* states = states_.data() + index;
    std::uint8_t* cells = cells_.data() + index;
    const CellClassTable& classes = CellClassesIn(view_);
    const CellClassTable& types = CellClassesIn(CellView::Types);
    bool changed = false;
    const auto setOne = [&](std::uint64_t i) {
        const std::uint8_t state = states[i];
        const auto now = std::uint8_t((state & ~cellstate::kEdit) | edit);
        if (now != state) {
            --typeCounts_[types[state]];
            ++typeCounts_[types[now]];
            states[i] = now;
            cells[i] = classes[now];
            changed = true;
        }
    };
    std::uint64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint64_t eight = Load8(states + i);
        const auto state = std::uint8_t(eight);
        if (eight != state * kOnes) {
            for (std::uint64_t k = i; k < i + 8; ++k) {
                setOne(k);
            }
            continue;
        }
        const auto now = std::uint8_t((state & ~cellstate::kEdit) | edit);
        if (now != state) {
            typeCounts_[types[state]] -= 8;
            typeCounts_[types[now]] += 8;
            std::memset(states + i, now, 8);
            std::memset(cells + i, classes[now], 8);
            changed = true;
        }
    }
    for (; i < count; ++i) {
        setOne(i);
    }
    return changed;
}

void MapDocument::beginStroke() {
    stroking_ = true;
    before_.reset();
    touched_.clear();
    strokeTop_ = 0;
    strokeBottom_ = -1;
    strokeChanged_ = false;
}

// The chunks of columns left to right of the row that the stroke touches for the first time
// keep their states as they are now. The buffer for them is made at the stroke's first
// touch and left unwritten, so only the pages of chunks touched ever take memory.
void MapDocument::rememberBefore(int row, int left, int right) {
    if (!before_) {
        chunksPerRow_ = (map_.width + kChunk - 1) / kChunk;
        const std::uint64_t chunks = std::uint64_t(map_.height) * std::uint64_t(chunksPerRow_);
        before_.reset(new std::uint8_t[chunks * kChunkBytes]);
        touched_.assign((chunks + 63) / 64, 0);
    }
    const auto columns = std::uint64_t(map_.width);
    for (int k = left / kChunk; k <= right / kChunk; ++k) {
        const std::uint64_t chunk =
            std::uint64_t(row) * std::uint64_t(chunksPerRow_) + std::uint64_t(k);
        std::uint64_t& bits = touched_[chunk / 64];
        const std::uint64_t bit = std::uint64_t(1) << (chunk % 64);
        if ((bits & bit) != 0) {
            continue;
        }
        bits |= bit;
        const std::uint8_t* states =
            states_.data() + std::uint64_t(row) * columns + std::uint64_t(k) * kChunk;
        const int n = std::min(kChunk, map_.width - k * kChunk);
        std::uint8_t* out = before_.get() + chunk * kChunkBytes;
        for (int j = 0; j + 1 < n; j += 2) {
            out[j / 2] = std::uint8_t((states[j] & 15) | (states[j + 1] & 15) << 4);
        }
        if (n % 2 != 0) {
            out[n / 2] = states[n - 1] & 15;
        }
    }
    if (strokeBottom_ < strokeTop_) {
        strokeTop_ = strokeBottom_ = row;
    } else {
        strokeTop_ = std::min(strokeTop_, row);
        strokeBottom_ = std::max(strokeBottom_, row);
    }
}

QRect MapDocument::paintBlock(const QRect& cellRect, PaintValue value) {
    if (!stroking_) {
        // A block painted on its own is a stroke of its own.
        beginStroke();
        const QRect block = paintBlock(cellRect, value);
        endStroke();
        return block;
    }
    const QRect block = cellRect.intersected(QRect(0, 0, map_.width, map_.height));
    if (block.isEmpty()) {
        return block;
    }
    const std::uint8_t edit = PaintedState(value.type);
    const auto columns = std::uint64_t(map_.width);
    for (int r = block.top(); r <= block.bottom(); ++r) {
        rememberBefore(r, block.left(), block.right());
        if (setEditStates(std::uint64_t(r) * columns + std::uint64_t(block.left()),
                          std::uint64_t(block.width()), edit)) {
            strokeChanged_ = true;
        }
    }
    unsynced_ |= block;
    if (painted_) {
        painted_(block);
    }
    return block;
}

// The cells of the row's remembered chunks whose states differ from those remembered: what
// the stroke changed and did not change back.
void MapDocument::addStrokeToStep(EditStepBuilder& step, int row) const {
    const std::uint64_t rowStart = std::uint64_t(row) * std::uint64_t(map_.width);
    for (int k = 0; k < chunksPerRow_; ++k) {
        const std::uint64_t chunk =
            std::uint64_t(row) * std::uint64_t(chunksPerRow_) + std::uint64_t(k);
        if ((touched_[chunk / 64] >> (chunk % 64) & 1) == 0) {
            continue;
        }
        const std::uint8_t* before = before_.get() + chunk * kChunkBytes;
        const std::uint64_t first = rowStart + std::uint64_t(k) * kChunk;
        const std::uint8_t* states = states_.data() + first;
        const int n = std::min(kChunk, map_.width - k * kChunk);
        const auto addOne = [&](int j) {
            const auto was = std::uint8_t(before[j / 2] >> (j % 2 * 4) & 15);
            const auto now = std::uint8_t(states[j] & cellstate::kEdit);
            if (was != now) {
                step.add(first + std::uint64_t(j), was, now);
            }
        };
        int j = 0;
        for (; j + 8 <= n; j += 8) {
            const std::uint64_t now = Load8(states + j) & (kOnes * cellstate::kEdit);
            const std::uint64_t was = Unpack8(before + j / 2);
            if (now == was) {
                continue;
            }
            if (now == (now & 0xFF) * kOnes && was == (was & 0xFF) * kOnes) {
                step.add(first + std::uint64_t(j), 8, std::uint8_t(was), std::uint8_t(now));
                continue;
            }
            for (int q = j; q < j + 8; ++q) {
                addOne(q);
            }
        }
        for (; j < n; ++j) {
            addOne(j);
        }
    }
}

void MapDocument::endStroke() {
    if (!stroking_) {
        return;
    }
    stroking_ = false;
    try {
        EditStepBuilder step(map_.width);
        for (int r = strokeTop_; before_ && r <= strokeBottom_; ++r) {
            addStrokeToStep(step, r);
        }
        before_.reset();
        touched_.clear();
        if (!step.empty()) {
            history_.add(std::move(step));
        }
    } catch (...) {
        // No memory for the step: the stroke stays painted but cannot be undone, so the
        // history goes, and with it any claim that the map is as saved.
        history_.clear();
        before_.reset();
        touched_.clear();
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
    ChangedCells changed = step->replay(
        forward, map_.width, [this](std::uint64_t index, std::uint64_t count, std::uint8_t state) {
            setEditStates(index, count, state);
        });
    unsynced_ |= changed.bounds;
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
        SaveMap(map(), path);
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
