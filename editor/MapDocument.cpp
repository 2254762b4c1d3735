#include "MapDocument.h"

#include <algorithm>
#include <bit>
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

constexpr std::uint64_t kEditBytes = kOnes * cellstate::kEdit;

void Store8(std::uint8_t* p, std::uint64_t value) {
    std::memcpy(p, &value, sizeof value);
}

// Each bit of a byte as a byte of all ones or all zeros.
constexpr std::array<std::uint64_t, 256> kByteMasks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int k = 0; k < 8; ++k) {
            masks[std::size_t(bits)] |= std::uint64_t((bits >> k & 1) * 0xFF) << (8 * k);
        }
    }
    return masks;
}();

// The edit states of eight cells, packed two a byte into four bytes.
std::uint32_t Pack8(const std::uint8_t* states) {
    std::uint64_t v = Load8(states) & kEditBytes;
    v = (v | v >> 4) & 0x00FF00FF00FF00FFu;
    v = (v | v >> 8) & 0x0000FFFF0000FFFFu;
    return std::uint32_t(v | v >> 16);
}

// Four bytes of packed states as eight bytes of one state each.
std::uint64_t Unpack8(const std::uint8_t* packed) {
    std::uint32_t four;
    std::memcpy(&four, packed, sizeof four);
    std::uint64_t v = four;
    v = (v | v << 16) & 0x0000FFFF0000FFFFu;
    v = (v | v << 8) & 0x00FF00FF00FF00FFu;
    return (v | v << 4) & kEditBytes;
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
    std::swap(strokeLost_, other.strokeLost_);
    std::swap(direct_, other.direct_);
    std::swap(directStep_, other.directStep_);
    std::swap(directRow_, other.directRow_);
    std::swap(directColumn_, other.directColumn_);
    std::swap(directBounds_, other.directBounds_);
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

std::uint32_t MapDocument::typeAfterPainting(QPoint cell, PaintValue value) const {
    TTile tile =
        cellAt(std::uint64_t(cell.y()) * std::uint64_t(map_.width) + std::uint64_t(cell.x()));
    ApplyCellState(PaintedState(value.type), tile);
    return SavedCellType(tile);
}

const std::array<std::uint32_t, 4>& MapDocument::valuesAt(QPoint cell) const {
    return cellAt(std::uint64_t(cell.y()) * std::uint64_t(map_.width) + std::uint64_t(cell.x()))
        .values;
}

// Eight cells at a time where they are alike, as large shapes over even ground mostly are;
// the cells changed are counted, and handed to step where there is one, by run of one state.
bool MapDocument::setEditStates(std::uint64_t index, std::uint64_t count, std::uint8_t edit,
                                EditStepBuilder* step, int row, int column) {
    std::uint8_t* states = states_.data() + index;
    std::uint8_t* cells = cells_.data() + index;
    const CellClassTable& classes = CellClassesIn(view_);
    const CellClassTable& types = CellClassesIn(CellView::Types);
    // The run of cells changed alike under way: their state before, first cell, number and
    // the cell after it; eight of them before and after, and their classes, as words.
    std::uint8_t runState = 0;
    std::uint64_t runStart = 0, runLength = 0, runEnd = ~std::uint64_t(0);
    std::uint64_t runWord = 0, runNow = 0, runCells = 0;
    bool changed = false;
    const auto endRun = [&] {
        if (runLength != 0) {
            typeCounts_[types[runState]] -= std::int64_t(runLength);
            typeCounts_[types[(runState & ~cellstate::kEdit) | edit]] += std::int64_t(runLength);
            if (step != nullptr) {
                step->add(row, column + int(runStart), int(runLength), runState & cellstate::kEdit,
                          edit);
            }
            runLength = 0;
            changed = true;
        }
    };
    const auto extend = [&](std::uint64_t i, std::uint64_t n, std::uint8_t state) {
        if (runLength == 0 || state != runState || i != runEnd) {
            endRun();
            const auto now = std::uint8_t((state & ~cellstate::kEdit) | edit);
            runState = state;
            runStart = i;
            runWord = state * kOnes;
            runNow = now * kOnes;
            runCells = classes[now] * kOnes;
        }
        runLength += n;
        runEnd = i + n;
    };
    const auto setOne = [&](std::uint64_t i) {
        const std::uint8_t state = states[i];
        const auto now = std::uint8_t((state & ~cellstate::kEdit) | edit);
        if (now != state) {
            extend(i, 1, state);
            states[i] = now;
            cells[i] = classes[now];
        }
    };
    std::uint64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint64_t eight = Load8(states + i);
        if (eight != runWord || i != runEnd) {
            const std::uint64_t now = (eight & ~kEditBytes) | edit * kOnes;
            if (now == eight) {
                continue;
            }
            if (eight != (eight & 0xFF) * kOnes) {
                // Mixed cells, a wall's edge say: written at once, counted by run. A cell left
                // as it was keeps its class, which is that of its state.
                std::uint64_t classesNow = 0;
                for (int k = 0; k < 8; ++k) {
                    const auto state = std::uint8_t(eight >> (8 * k));
                    const auto painted = std::uint8_t(now >> (8 * k));
                    classesNow |= std::uint64_t(classes[painted]) << (8 * k);
                    if (painted != state) {
                        extend(i + std::uint64_t(k), 1, state);
                    }
                }
                Store8(states + i, now);
                Store8(cells + i, classesNow);
                continue;
            }
        }
        // Eight cells alike that go on the run, or start one.
        extend(i, 8, std::uint8_t(eight));
        Store8(states + i, runNow);
        Store8(cells + i, runCells);
    }
    for (; i < count; ++i) {
        setOne(i);
    }
    endRun();
    return changed;
}

void MapDocument::beginStroke() {
    stroking_ = true;
    before_.reset();
    touched_.clear();
    strokeTop_ = 0;
    strokeBottom_ = -1;
    strokeChanged_ = false;
    strokeLost_ = false;
    direct_ = true;
    directStep_ = EditStepBuilder();
    directRow_ = -1;
    directColumn_ = 0;
    directBounds_ = QRect();
}

bool MapDocument::paintsInOrder(int top, int bottom, int left) const {
    return top > directRow_ || (top == directRow_ && bottom == top && left >= directColumn_);
}

void MapDocument::paintedInOrder(const QRect& block) {
    directRow_ = block.bottom();
    directColumn_ = block.right() + 1;
    directBounds_ |= block;
}

// The step built so far becomes remembered states: the chunks of the rows painted keep their
// states as they are now, then the cells the step changed get back those before it.
void MapDocument::rememberDirectStep() {
    direct_ = false;
    if (directBounds_.isEmpty()) {
        return;
    }
    const EditStep built(0, std::move(directStep_));
    directStep_ = EditStepBuilder();
    for (int r = directBounds_.top(); r <= directBounds_.bottom(); ++r) {
        rememberBefore(r, directBounds_.left(), directBounds_.right());
    }
    const auto columns = std::uint64_t(map_.width);
    built.replay(false, map_.width,
                 [&](std::uint64_t index, std::uint64_t count, std::uint8_t state) {
                     for (std::uint64_t i = index; i < index + count; ++i) {
                         const std::uint64_t column = i % columns;
                         const std::uint64_t chunk =
                             i / columns * std::uint64_t(chunksPerRow_) + column / kChunk;
                         std::uint8_t& pair = before_[chunk * kChunkBytes + column % kChunk / 2];
                         const int shift = int(column % 2) * 4;
                         pair = std::uint8_t((pair & ~(15 << shift)) | state << shift);
                     }
                 });
}

// No memory to remember the stroke: it stays painted but cannot be undone, so the history
// goes, and with it any claim that the map is as saved. The rest of the stroke paints alike.
void MapDocument::lostStep() {
    history_.clear();
    strokeLost_ = true;
    direct_ = false;
    directStep_ = EditStepBuilder();
    before_.reset();
    touched_.clear();
}

// The chunks of columns left to right of the row that the stroke touches for the first time
// keep their states as they are now. The buffer for them is made at the stroke's first
// touch and left unwritten, so only the pages of chunks touched ever take memory.
void MapDocument::rememberBefore(int row, int left, int right) {
    if (!before_) {
        const int chunksPerRow = (map_.width + kChunk - 1) / kChunk;
        const std::uint64_t chunks = std::uint64_t(map_.height) * std::uint64_t(chunksPerRow);
        std::vector<std::uint64_t> touched((chunks + 63) / 64);
        before_.reset(new std::uint8_t[chunks * kChunkBytes]);
        touched_.swap(touched);
        chunksPerRow_ = chunksPerRow;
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
        int j = 0;
        for (; j + 8 <= n; j += 8) {
            const std::uint32_t packed = Pack8(states + j);
            std::memcpy(out + j / 2, &packed, sizeof packed);
        }
        for (; j < n; ++j) {
            const auto state = std::uint8_t(states[j] & cellstate::kEdit);
            out[j / 2] = j % 2 == 0 ? state : std::uint8_t(out[j / 2] | state << 4);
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
    try {
        if (direct_ && !paintsInOrder(block.top(), block.bottom(), block.left())) {
            rememberDirectStep();
        }
        for (int r = block.top(); r <= block.bottom(); ++r) {
            const std::uint64_t first = std::uint64_t(r) * columns + std::uint64_t(block.left());
            const auto count = std::uint64_t(block.width());
            if (direct_) {
                strokeChanged_ |= setEditStates(first, count, edit, &directStep_, r, block.left());
                continue;
            }
            if (!strokeLost_) {
                rememberBefore(r, block.left(), block.right());
            }
            strokeChanged_ |= setEditStates(first, count, edit);
        }
    } catch (...) {
        // Some of the block may be painted: the map and the picture follow all of it.
        lostStep();
        unsynced_ |= block;
        if (painted_) {
            painted_(block);
        }
        throw;
    }
    if (direct_) {
        paintedInOrder(block);
    }
    unsynced_ |= block;
    if (painted_) {
        painted_(block);
    }
    return block;
}

// A word of the mask is one remembered chunk of the row. Cells alike under a byte of the
// mask are painted together.
void MapDocument::paintMasked(int row, const std::uint64_t* mask, PaintValue value) {
    if (!stroking_) {
        beginStroke();
        paintMasked(row, mask, value);
        endStroke();
        return;
    }
    if (row < 0 || row >= map_.height) {
        return;
    }
    static_assert(kChunk == 64, "a word of the mask is a chunk");
    const std::uint8_t edit = PaintedState(value.type);
    const std::uint64_t rowStart = std::uint64_t(row) * std::uint64_t(map_.width);
    const int words = (map_.width + 63) / 64;
    const auto bitsOf = [&](int k) {
        const int n = std::min(64, map_.width - k * 64);
        return mask[k] & (n == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1);
    };
    int first = -1, last = -1;
    for (int k = 0; k < words && first < 0; ++k) {
        if (const std::uint64_t bits = bitsOf(k); bits != 0) {
            first = k * 64 + std::countr_zero(bits);
        }
    }
    if (first < 0) {
        return;
    }
    try {
        if (direct_ && !paintsInOrder(row, row, first)) {
            rememberDirectStep();
        }
        EditStepBuilder* step = direct_ ? &directStep_ : nullptr;
        for (int k = first / 64; k < words;) {
            const std::uint64_t bits = bitsOf(k);
            if (bits == 0) {
                ++k;
                continue;
            }
            if (bits == ~std::uint64_t(0)) {
                // Whole words in a row are one block.
                int end = k + 1;
                while (end < words && bitsOf(end) == ~std::uint64_t(0)) {
                    ++end;
                }
                last = end * 64 - 1;
                if (step == nullptr && !strokeLost_) {
                    rememberBefore(row, k * 64, last);
                }
                strokeChanged_ |=
                    setEditStates(rowStart + std::uint64_t(k) * 64, std::uint64_t(end - k) * 64,
                                  edit, step, row, k * 64);
                k = end;
                continue;
            }
            last = k * 64 + 63 - std::countl_zero(bits);
            if (step == nullptr && !strokeLost_) {
                rememberBefore(row, k * 64, k * 64);
            }
            for (int g = 0; g < 64; g += 8) {
                if (const auto byte = std::uint8_t(bits >> g); byte != 0) {
                    strokeChanged_ |= setMaskedStates(rowStart + std::uint64_t(k * 64 + g), byte,
                                                      edit, step, row, k * 64 + g);
                }
            }
            ++k;
        }
    } catch (...) {
        lostStep();
        const QRect wholeRow(0, row, map_.width, 1);
        unsynced_ |= wholeRow;
        if (painted_) {
            painted_(wholeRow);
        }
        throw;
    }
    const QRect span(first, row, last - first + 1, 1);
    if (direct_) {
        paintedInOrder(span);
    }
    unsynced_ |= span;
    if (painted_) {
        painted_(span);
    }
}

// The cells of eight from index whose bits are set; where they are all in one state, at once.
bool MapDocument::setMaskedStates(std::uint64_t index, std::uint8_t bits, std::uint8_t edit,
                                  EditStepBuilder* step, int row, int column) {
    const auto cellByCell = [&] {
        bool changed = false;
        for (int k = 0; k < 8; ++k) {
            if ((bits >> k & 1) != 0) {
                changed |= setEditStates(index + std::uint64_t(k), 1, edit, step, row, column + k);
            }
        }
        return changed;
    };
    if (index + 8 > states_.size()) {
        return cellByCell();  // the map's last cells: no eight bytes to read at once
    }
    std::uint8_t* states = states_.data() + index;
    const std::uint64_t mask = kByteMasks[bits];
    const std::uint64_t eight = Load8(states);
    const std::uint64_t now = (eight & ~kEditBytes) | edit * kOnes;
    if (((now ^ eight) & mask) == 0) {
        return false;
    }
    const auto state = std::uint8_t(eight >> std::countr_zero(bits) * 8);
    if ((eight & mask) != (state * kOnes & mask)) {
        return cellByCell();
    }
    // The cells first, then their counts, then the step, which may find no memory.
    const auto painted = std::uint8_t((state & ~cellstate::kEdit) | edit);
    Store8(states, (eight & ~mask) | (now & mask));
    std::uint8_t* cells = cells_.data() + index;
    Store8(cells, (Load8(cells) & ~mask) | (CellClassesIn(view_)[painted] * kOnes & mask));
    const CellClassTable& types = CellClassesIn(CellView::Types);
    const int cellsPainted = std::popcount(unsigned(bits));
    typeCounts_[types[state]] -= cellsPainted;
    typeCounts_[types[painted]] += cellsPainted;
    if (step != nullptr) {
        for (unsigned left = bits; left != 0;) {
            const int start = std::countr_zero(left);
            const int length = std::countr_one(left >> start);
            step->add(row, column + start, length, state & cellstate::kEdit, edit);
            left &= ~((1u << (start + length)) - 1);
        }
    }
    return true;
}

// The cells of the row's remembered chunks whose states differ from those remembered: what
// the stroke changed and did not change back.
void MapDocument::addStrokeToStep(EditStepBuilder& step, int row) const {
    const std::uint64_t rowStart = std::uint64_t(row) * std::uint64_t(map_.width);
    // Changed cells are handed to the step by run of one change.
    int runColumn = 0, runLength = 0;
    std::uint8_t runWas = 0, runNow = 0;
    const auto extend = [&](int column, int length, std::uint8_t was, std::uint8_t now) {
        if (runLength != 0 && column == runColumn + runLength && was == runWas && now == runNow) {
            runLength += length;
            return;
        }
        if (runLength != 0) {
            step.add(row, runColumn, runLength, runWas, runNow);
        }
        runColumn = column;
        runLength = length;
        runWas = was;
        runNow = now;
    };
    for (int k = 0; k < chunksPerRow_; ++k) {
        const std::uint64_t chunk =
            std::uint64_t(row) * std::uint64_t(chunksPerRow_) + std::uint64_t(k);
        if ((touched_[chunk / 64] >> (chunk % 64) & 1) == 0) {
            continue;
        }
        const std::uint8_t* before = before_.get() + chunk * kChunkBytes;
        const int column = k * kChunk;
        const std::uint8_t* states = states_.data() + rowStart + std::uint64_t(column);
        const int n = std::min(kChunk, map_.width - column);
        int j = 0;
        for (; j + 8 <= n; j += 8) {
            const std::uint64_t now = Load8(states + j) & kEditBytes;
            const std::uint64_t was = Unpack8(before + j / 2);
            if (now == was) {
                continue;
            }
            if (now == (now & 0xFF) * kOnes && was == (was & 0xFF) * kOnes) {
                extend(column + j, 8, std::uint8_t(was), std::uint8_t(now));
                continue;
            }
            // Where the changed cells all changed alike (a maze's corridors), by run of them.
            const std::uint64_t changedBytes =
                (((now ^ was) + 0x7F7F7F7F7F7F7F7Fu) | (now ^ was)) & 0x8080808080808080u;
            const auto changed = unsigned((changedBytes >> 7) * 0x0102040810204080u >> 56);
            const int firstChanged = std::countr_zero(changed);
            const auto oneWas = std::uint8_t(was >> (8 * firstChanged));
            const auto oneNow = std::uint8_t(now >> (8 * firstChanged));
            const std::uint64_t byteMask = kByteMasks[changed];
            if ((was & byteMask) == (oneWas * kOnes & byteMask) &&
                (now & byteMask) == (oneNow * kOnes & byteMask)) {
                for (unsigned bits = changed; bits != 0;) {
                    const int start = std::countr_zero(bits);
                    const int length = std::countr_one(bits >> start);
                    extend(column + j + start, length, oneWas, oneNow);
                    bits &= ~((1u << (start + length)) - 1);
                }
                continue;
            }
            for (int q = 0; q < 8; ++q) {
                const auto cellWas = std::uint8_t(was >> (8 * q));
                const auto cellNow = std::uint8_t(now >> (8 * q));
                if (cellWas != cellNow) {
                    extend(column + j + q, 1, cellWas, cellNow);
                }
            }
        }
        for (; j < n; ++j) {
            const auto was = std::uint8_t(before[j / 2] >> (j % 2 * 4) & 15);
            const auto now = std::uint8_t(states[j] & cellstate::kEdit);
            if (was != now) {
                extend(column + j, 1, was, now);
            }
        }
    }
    if (runLength != 0) {
        step.add(row, runColumn, runLength, runWas, runNow);
    }
}

void MapDocument::endStroke() {
    if (!stroking_) {
        return;
    }
    stroking_ = false;
    try {
        if (direct_) {
            if (!directStep_.empty()) {
                history_.add(std::move(directStep_));
            }
        } else if (!strokeLost_) {
            EditStepBuilder step;
            for (int r = strokeTop_; before_ && r <= strokeBottom_; ++r) {
                addStrokeToStep(step, r);
            }
            before_.reset();
            touched_.clear();
            if (!step.empty()) {
                history_.add(std::move(step));
            }
        }
    } catch (...) {
        // No memory for the step: the stroke stays painted but cannot be undone.
        lostStep();
        strokeChanged_ = false;
        throw;
    }
    directStep_ = EditStepBuilder();
    direct_ = false;
    before_.reset();
    touched_.clear();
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
