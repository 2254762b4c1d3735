#include "MapDocument.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "BitRows.h"
#include "ByteLanes.h"

namespace tessvale {

MapDocument::MapDocument() : content_(std::make_unique<Content>()) {
    content_->history.clear();
    content_->savedState = content_->history.currentState();
}

MapDocument::MapDocument(TTessvaleMap map) : MapDocument() {
    content_->map = std::move(map);
    content_->selection.reset(width(), height());
    countTypes();
}

MapDocument::~MapDocument() = default;
MapDocument::MapDocument(MapDocument&&) noexcept = default;
MapDocument& MapDocument::operator=(MapDocument&&) noexcept = default;

void MapDocument::swap(MapDocument& other) noexcept {
    content_.swap(other.content_);
}

// Four tallies side by side, so that cells of one class in a row do not wait for each other.
void MapDocument::countTypes() {
    std::int64_t tallies[4][kCellClassCount] = {};
    const StateRows cells = rows();
    for (int r = 0; r < cells.height; ++r) {
        const std::uint8_t* row = cells.row(r);
        int c = 0;
        for (; c + 4 <= cells.width; c += 4) {
            ++tallies[0][StateClass(row[c])];
            ++tallies[1][StateClass(row[c + 1])];
            ++tallies[2][StateClass(row[c + 2])];
            ++tallies[3][StateClass(row[c + 3])];
        }
        for (; c < cells.width; ++c) {
            ++tallies[0][StateClass(row[c])];
        }
    }
    for (int k = 0; k < kCellClassCount; ++k) {
        content_->typeCounts[std::size_t(k)] =
            tallies[0][k] + tallies[1][k] + tallies[2][k] + tallies[3][k];
    }
}

std::uint8_t* MapDocument::rowStates(int r) const {
    return const_cast<std::uint8_t*>(rows().row(r));
}

std::uint32_t MapDocument::typeAt(QPoint cell) const {
    const auto row = std::size_t(height() - 1 - cell.y());
    return SavedCellType(map().tiles.row(row)[std::size_t(cell.x())].cellType, stateAt(cell));
}

std::uint32_t MapDocument::typeAfterPainting(QPoint cell, PaintValue value) const {
    const auto row = std::size_t(height() - 1 - cell.y());
    return SavedCellType(map().tiles.row(row)[std::size_t(cell.x())].cellType,
                         PaintedState(stateAt(cell), value.type()));
}

std::array<std::uint32_t, 4> MapDocument::valuesAt(QPoint cell) const {
    const auto row = std::size_t(height() - 1 - cell.y());
    return map().tiles.row(row)[std::size_t(cell.x())].values.get();
}

void MapDocument::notify(CellsChanged::Why why, const QRect& cells, std::uint64_t count) const {
    const CellsChanged change{why, cells, count};
    for (const Listener& listener : listeners_) {
        listener(change);
    }
}

void MapDocument::beginStroke() {
    Stroke& stroke = content_->stroke;
    stroke.active = true;
    stroke.changed = false;
    stroke.lost = false;
    stroke.bounds = QRect();
    stroke.before.clear();
}

// No memory to keep what the stroke changes: it stays painted but cannot be undone, so the
// history goes, and with it any claim that the map is as saved. The rest of the stroke paints
// alike.
void MapDocument::lostStep() noexcept {
    content_->history.clear();
    content_->stroke.lost = true;
    content_->stroke.before.release();
}

void MapDocument::keepBefore(int r, int left, int right) {
    Stroke& stroke = content_->stroke;
    if (!stroke.lost) {
        stroke.before.keep(r, left, right, rowStates(r), width(), height());
    }
}

void MapDocument::paintSpan(int r, int left, int right, PaintValue value) {
    const std::uint8_t fits = PaintedState(cellstate::kTypeFitsByte, value.type());
    const std::uint8_t other = PaintedState(0, value.type());
    content_->stroke.changed |=
        lanes::SetByHighBit(rowStates(r) + left, right - left + 1, fits, other);
}

QRect MapDocument::paintBlock(const QRect& cellRect, PaintValue value) {
    if (!strokeInProgress()) {
        // A block painted on its own is a stroke of its own.
        beginStroke();
        const QRect block = paintBlock(cellRect, value);
        endStroke();
        return block;
    }
    const QRect block = cellRect.intersected(QRect(0, 0, width(), height()));
    if (block.isEmpty()) {
        return block;
    }
    const Selection& selection = content_->selection;
    if (!selection.empty()) {
        // Row by row through the selection's bits.
        const QRect inside = block.intersected(selection.bounds());
        std::vector<std::uint64_t>& mask = content_->blockMask;
        mask.assign(std::size_t(selection.words()) + 1, 0);
        for (int r = inside.top(); r <= inside.bottom() && !inside.isEmpty(); ++r) {
            bitrows::SetColumns(mask.data(), inside.left(), inside.width());
            paintMasked(r, mask.data(), value);
            std::fill(mask.begin(), mask.end(), 0);
        }
        return block;
    }
    bool failed = false;
    for (int r = block.top(); r <= block.bottom(); ++r) {
        try {
            keepBefore(r, block.left(), block.right());
        } catch (const std::bad_alloc&) {
            lostStep();
            failed = true;
        }
        paintSpan(r, block.left(), block.right(), value);
    }
    content_->stroke.bounds |= block;
    notify(CellsChanged::Why::Painted, block);
    if (failed) {
        throw std::bad_alloc();
    }
    return block;
}

void MapDocument::paintMasked(int row, const std::uint64_t* mask, PaintValue value) {
    if (!strokeInProgress()) {
        beginStroke();
        paintMasked(row, mask, value);
        endStroke();
        return;
    }
    if (row < 0 || row >= height()) {
        return;
    }
    const Selection& selection = content_->selection;
    if (selection.empty()) {
        paintRowMasked(row, mask, value);
        return;
    }
    if (row < selection.bounds().top() || row > selection.bounds().bottom()) {
        return;
    }
    // Kept to the selection, in a buffer of its own: mask may be the one paintBlock made.
    std::vector<std::uint64_t>& clipped = content_->clipped;
    clipped.resize(std::size_t(selection.words()) + 1);
    const std::uint64_t* inside = selection.row(row);
    for (int k = 0; k < selection.words(); ++k) {
        clipped[std::size_t(k)] = mask[k] & inside[k];
    }
    paintRowMasked(row, clipped.data(), value);
}

void MapDocument::paintRowMasked(int row, const std::uint64_t* mask, PaintValue value) {
    const int right = width() - 1;
    int first = -1, last = -1;
    bool failed = false;
    for (int k = 0; k * 64 <= right; ++k) {
        const int end = std::min(k * 64 + 63, right);
        std::uint64_t bits = mask[k];
        if (end - k * 64 < 63) {
            bits &= (std::uint64_t(2) << (end - k * 64)) - 1;
        }
        if (bits == 0) {
            continue;
        }
        first = first < 0 ? k * 64 + std::countr_zero(bits) : first;
        last = k * 64 + 63 - std::countl_zero(bits);
        try {
            keepBefore(row, k * 64, end);
        } catch (const std::bad_alloc&) {
            lostStep();
            failed = true;
        }
    }
    if (first < 0) {
        return;
    }
    content_->stroke.changed |= lanes::SetByHighBitMasked(
        rowStates(row), mask, first, last, PaintedState(cellstate::kTypeFitsByte, value.type()),
        PaintedState(0, value.type()));
    const QRect span(first, row, last - first + 1, 1);
    content_->stroke.bounds |= span;
    notify(CellsChanged::Why::Painted, span);
    if (failed) {
        throw std::bad_alloc();
    }
}

namespace {

// The states of count cells painted with a type each (0 to 6; above 6 the cell stays), as
// PaintedState gives them, sixteen at a time; says whether any changed.
bool PaintEach(std::uint8_t* states, const std::uint8_t* types, int count) {
    int c = 0;
    unsigned changed = 0;
#if TESSVALE_SSE2
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1), six = _mm_set1_epi8(6);
    const __m128i unknown = _mm_set1_epi8(char(kUnknownCellClass));
    const __m128i fitsBit = _mm_set1_epi8(char(cellstate::kTypeFitsByte));
    const __m128i paintedBit = _mm_set1_epi8(char(cellstate::kPainted));
    const __m128i paintedType = _mm_set1_epi8(char(cellstate::kPaintedType));
    __m128i differ = zero;
    for (; c + 16 <= count; c += 16) {
        const __m128i type = _mm_loadu_si128(reinterpret_cast<const __m128i*>(types + c));
        auto* at = reinterpret_cast<__m128i*>(states + c);
        const __m128i state = _mm_loadu_si128(at);
        const __m128i paint = _mm_cmpeq_epi8(_mm_min_epu8(type, six), type);
        const __m128i itself = _mm_or_si128(_mm_cmplt_epi8(state, zero), _mm_cmpeq_epi8(type, one));
        const __m128i shown =
            _mm_or_si128(_mm_and_si128(itself, type), _mm_andnot_si128(itself, unknown));
        // A 16-bit shift: what a byte's high half spills into the next is masked off.
        const __m128i typeBits =
            _mm_and_si128(_mm_slli_epi16(type, cellstate::kPaintedTypeShift), paintedType);
        const __m128i painted = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(state, fitsBit), paintedBit), _mm_or_si128(typeBits, shown));
        const __m128i now =
            _mm_or_si128(_mm_and_si128(paint, painted), _mm_andnot_si128(paint, state));
        differ = _mm_or_si128(differ, _mm_xor_si128(now, state));
        _mm_storeu_si128(at, now);
    }
    changed = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(differ, zero))) ^ 0xFFFFu;
#endif
    for (; c < count; ++c) {
        const unsigned type = types[c], state = states[c];
        const unsigned fits = state & cellstate::kTypeFitsByte;
        const unsigned shown = type == 1 || fits != 0 ? type : kUnknownCellClass;
        const unsigned painted =
            fits | cellstate::kPainted | type << cellstate::kPaintedTypeShift | shown;
        const unsigned now = type > 6 ? state : painted & 0xFF;
        changed |= now ^ state;
        states[c] = std::uint8_t(now);
    }
    return changed != 0;
}

}  // namespace

void MapDocument::paintTypes(int row, int left, int count, const std::uint8_t* types) {
    if (!strokeInProgress()) {
        beginStroke();
        paintTypes(row, left, count, types);
        endStroke();
        return;
    }
    if (row < 0 || row >= height()) {
        return;
    }
    int from = std::max(left, 0);
    int to = std::min(left + count, width()) - 1;
    while (from <= to && types[from - left] > 6) {
        ++from;
    }
    while (to >= from && types[to - left] > 6) {
        --to;
    }
    if (from > to) {
        return;
    }
    bool failed = false;
    try {
        keepBefore(row, from, to);
    } catch (const std::bad_alloc&) {
        lostStep();
        failed = true;
    }
    content_->stroke.changed |=
        PaintEach(rowStates(row) + from, types + (from - left), to - from + 1);
    const QRect span(from, row, to - from + 1, 1);
    content_->stroke.bounds |= span;
    notify(CellsChanged::Why::Painted, span);
    if (failed) {
        throw std::bad_alloc();
    }
}

// The cells whose states differ from those kept before the stroke, row by row, each row by
// chunk from left to right; the counts follow each piece. A chunk's changed cells go by runs
// of one change: all at once where they all changed alike (a shape over even ground, a
// maze's corridors) or where the afters differ too (a paste), else between the places where a
// before, an after or a change starts.
std::uint64_t MapDocument::buildStep(EditStepBuilder& step) {
    const StrokeSnapshot& before = content_->stroke.before;
    auto& counts = content_->typeCounts;
    std::vector<std::uint64_t> bits(std::size_t(width()) / 64 + 2);
    std::uint64_t changedCells = 0;
    const auto tally = [&](std::uint64_t n, std::uint8_t was, std::uint8_t now) {
        changedCells += n;
        counts[StateClass(was)] -= std::int64_t(n);
        counts[StateClass(now)] += std::int64_t(n);
    };
    const auto pair = [&](std::uint64_t n, std::uint8_t was, std::uint8_t now) {
        step.addPairs(n, was, now);
        tally(n, was, now);
    };
    // count cells that all changed: at once where they changed alike; where the afters differ
    // (a paste over mixed ground) as their runs, each two or three bytes, or as their pairs
    // where that is smaller, so that the befores of the runs are never listed one by one.
    CellPairs found;
    const auto allChanged = [&](const std::uint8_t* was, const std::uint8_t* now, int count,
                                const lanes::ChunkFacts& facts) {
        if ((facts.otherBefore | facts.otherAfter) == 0) {
            pair(std::uint64_t(count), was[0], now[0]);
            return true;
        }
        if (facts.otherAfter == 0) {
            return false;
        }
        const std::uint64_t all = count == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
        const std::uint64_t runStarts = facts.beforeChanges | facts.afterChanges;
        const std::size_t asRuns = 3 * std::size_t(bitrows::CountBits(runStarts));
        // Literal runs of befores take a few bytes an after and a few bits a cell: the smallest
        // where the afters change seldom (a brush over mixed ground).
        const std::size_t asLiterals =
            4 * std::size_t(bitrows::CountBits(facts.afterChanges)) + std::size_t(count) / 4;
        const std::size_t fewest = std::min(asRuns, asLiterals);
        if (fewest > EditStepBuilder::CellsBytes(count, 2) &&
            found.find(was, now, count, ~(facts.otherBefore | facts.otherAfter) & all) &&
            EditStepBuilder::CellsBytes(count, found.size) < fewest) {
            step.addCells(count, found);
            for (int j = 0; j < found.size; ++j) {
                tally(std::uint64_t(bitrows::CountBits(found.cells[j])), found.before[j],
                      found.after[j]);
            }
            return true;
        }
        if (asLiterals < asRuns) {
            return false;
        }
        step.addRuns(was, now, runStarts, count);
        for (std::uint64_t rest = runStarts; rest != 0;) {
            const int start = std::countr_zero(rest);
            rest &= rest - 1;
            const int end = rest != 0 ? std::countr_zero(rest) : count;
            tally(std::uint64_t(end - start), was[start], now[start]);
        }
        return true;
    };
    for (int r = before.top(); r <= before.bottom(); ++r) {
        const std::uint8_t* states = rowStates(r);
        int left = -1, right = -1;
        before.forEachChunk(r, [&](int column, const std::uint8_t* was, int n) {
            const std::uint8_t* now = states + column;
            const lanes::ChunkFacts facts = lanes::CompareChunk(was, now, n);
            const std::uint64_t changed = facts.changed;
            if (changed == 0) {
                return;
            }
            bits[std::size_t(column / 64)] |= changed;
            left = left < 0 ? column + std::countr_zero(changed) : left;
            right = column + 63 - std::countl_zero(changed);
            if (changed == (n == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1)) {
                if (allChanged(was, now, n, facts)) {
                    return;
                }
            } else if (const std::uint64_t piece = changed >> std::countr_zero(changed);
                       (piece & (piece + 1)) == 0) {
                // One piece of changed cells (the edge of a paste): as a chunk of its own.
                const int from = std::countr_zero(changed), count = std::bit_width(piece);
                if (allChanged(was + from, now + from, count,
                               lanes::CompareChunk(was + from, now + from, count))) {
                    return;
                }
            }
            const int first = std::countr_zero(changed);
            const std::uint8_t oneWas = was[first], oneNow = now[first];
            if (((lanes::BytesOtherThan(was, n, oneWas) | lanes::BytesOtherThan(now, n, oneNow)) &
                 changed) == 0) {
                pair(std::uint64_t(bitrows::CountBits(changed)), oneWas, oneNow);
                return;
            }
            // A stroke mostly leaves a chunk in one state.
            const bool nowAlike = facts.otherAfter == 0;
            std::uint64_t starts = facts.beforeChanges | (nowAlike ? 1 : facts.afterChanges) |
                                   (changed ^ (changed << 1));
            while (starts != 0) {
                const int start = std::countr_zero(starts);
                starts &= starts - 1;
                const int end = starts != 0 ? std::countr_zero(starts) : n;
                if ((changed >> start & 1) != 0) {
                    pair(std::uint64_t(end - start), was[start], now[start]);
                }
            }
        });
        if (left >= 0) {
            step.addRow(r, bits.data(), left, right);
            std::fill(bits.begin() + left / 64, bits.begin() + right / 64 + 1, 0);
        }
    }
    return changedCells;
}

void MapDocument::endStroke() {
    Stroke& stroke = content_->stroke;
    if (!stroke.active) {
        return;
    }
    stroke.active = false;
    const QRect bounds = stroke.bounds;
    // A stroke that lost its step while it painted has raised that already.
    const bool lostWhilePainting = stroke.lost;
    std::uint64_t changed = 0;
    try {
        if (!stroke.lost && !stroke.before.empty()) {
            EditStepBuilder step;
            changed = buildStep(step);
            if (!step.empty()) {
                content_->history.add(std::move(step));
            }
        }
    } catch (const std::bad_alloc&) {
        lostStep();
    }
    const bool lost = stroke.lost;
    stroke.before.clear();
    stroke.changed = false;
    if (lost) {
        // Nothing says what the stroke changed: the counts are taken again.
        countTypes();
    }
    if (!bounds.isEmpty()) {
        notify(CellsChanged::Why::StrokeEnded, bounds, changed);
    }
    if (lost && !lostWhilePainting) {
        throw std::bad_alloc();
    }
}

bool MapDocument::undo() {
    return replay(false);
}

bool MapDocument::redo() {
    return replay(true);
}

// Sets the cells of the step to undo (their states before it) or to redo (after it), piece by
// piece of one state; everything it needs is allocated before a cell changes, so running out
// of memory never leaves a step half undone.
bool MapDocument::replay(bool forward) {
    if (forward ? !canRedo() : !canUndo()) {
        return false;
    }
    EditHistory& history = content_->history;
    const EditStep* step = forward ? history.toRedo() : history.toUndo();
    auto& counts = content_->typeCounts;
    EditStep::Pairs pairs = step->pairs();
    std::uint64_t count = 0;
    const auto apply = [&](std::uint8_t* states, const PairPiece& piece, int column) {
        const std::uint8_t from = forward ? piece.before : piece.after;
        const std::uint8_t to = forward ? piece.after : piece.before;
        std::memset(states + column, to, piece.count);
        counts[StateClass(from)] -= std::int64_t(piece.count);
        counts[StateClass(to)] += std::int64_t(piece.count);
    };
    step->forEachRow(width(), [&](int row, const std::uint64_t* bits, int left, int right) {
        std::uint8_t* states = rowStates(row);
        const std::uint64_t cells = bitrows::CountColumns(bits, left, right);
        count += cells;
        PairPiece piece = pairs.next(cells);
        if (piece.count == cells) {
            // The row's cells all go from one state to one other: at once, through its bits.
            lanes::SetMasked(states, bits, left, right, forward ? piece.after : piece.before);
            const std::uint8_t from = forward ? piece.before : piece.after;
            counts[StateClass(from)] -= std::int64_t(cells);
            counts[StateClass(forward ? piece.after : piece.before)] += std::int64_t(cells);
            return;
        }
        bitrows::ForEachRun(bits, left, right, [&](int column, int length) {
            for (std::uint64_t rest = std::uint64_t(length); rest > 0;) {
                if (piece.count == 0) {
                    piece = pairs.next(rest);
                }
                PairPiece part = piece;
                part.count = std::min(piece.count, rest);
                apply(states, part, column);
                piece.count -= part.count;
                column += int(part.count);
                rest -= part.count;
            }
        });
    });
    forward ? history.redone() : history.undone();
    notify(forward ? CellsChanged::Why::Redone : CellsChanged::Why::Undone, step->bounds(), count);
    return true;
}

bool MapDocument::hasUnsavedChanges() const {
    return content_->stroke.changed || content_->history.currentState() != content_->savedState;
}

// A stroke still in progress (its release lost, say) is split here: what it painted so far
// becomes a step of its own, so the state named saved is the one written, and the rest of
// the drag is the next stroke.
void MapDocument::save(const std::string& path) {
    const bool resume = strokeInProgress();
    try {
        endStroke();
        SaveMap(map(), path);
    } catch (...) {
        if (resume) {
            beginStroke();
        }
        throw;
    }
    content_->savedState = content_->history.currentState();
    if (resume) {
        beginStroke();
    }
}

}  // namespace tessvale
