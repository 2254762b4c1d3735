#include "MapDocument.h"

#include "BitRows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr std::uint64_t kEditBytes = kOnes * editstate::kEdit;
constexpr std::uint64_t kHighBits = kOnes * 0x80;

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

// The number of bits set in each byte.
constexpr std::array<std::int64_t, 256> kBitCounts = [] {
    std::array<std::int64_t, 256> counts{};
    for (int bits = 0; bits < 256; ++bits) {
        counts[std::size_t(bits)] = bitrows::CountBits(std::uint64_t(bits));
    }
    return counts;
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
        const TTileRow row = map_.tiles.row(std::size_t(map_.height - 1 - r));
        const std::uint8_t* states = states_.data() + std::uint64_t(r) * columns;
        for (int c = unsynced_.left(); c <= unsynced_.right(); ++c) {
            ApplyCellState(states[c], row[std::size_t(c)]);
        }
    }
    unsynced_ = QRect();
}

// Picture row r shows map row height - 1 - r.
TTileRef MapDocument::cellAt(std::uint64_t index) const {
    const auto columns = std::uint64_t(map_.width);
    const auto row = std::size_t(std::uint64_t(map_.height) - 1 - index / columns);
    return map_.tiles.row(row)[std::size_t(index % columns)];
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
    return CellClassesIn(view_)[(states_[index] & ~editstate::kEdit) | PaintedState(value.type)];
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
    valuesScratch_ =
        cellAt(std::uint64_t(cell.y()) * std::uint64_t(map_.width) + std::uint64_t(cell.x()))
            .values.get();
    return valuesScratch_;
}

// Eight cells at a time: those of the eight that the mask covers and whose edit state differs
// are written at once, counted and handed to the step by piece of one state before. Cells
// that follow as the last one changed was, and change as it did, go sixteen at a time with a
// compare and two writes. So a large shape over even ground costs a few operations for
// sixteen cells, and a maze's scattered cells little more than its corridors' ends.
bool MapDocument::setRowStates(int row, int left, int right, const std::uint64_t* mask,
                               std::uint8_t edit, const std::uint8_t* edits,
                               EditStepBuilder* step) {
    if (mask != nullptr && bitrows::AllSet(mask, left, right)) {
        mask = nullptr;  // a fill's or an undo's whole row goes as a block
    }
    const std::uint64_t rowStart = std::uint64_t(row) * std::uint64_t(map_.width);
    std::uint8_t* states = states_.data() + rowStart;
    std::uint8_t* cells = cells_.data() + rowStart;
    const CellView view = view_;
    const CellClassTable& types = CellClassesIn(CellView::Types);
    std::int64_t* counts = typeCounts_.data();
    const std::uint64_t editWord = edit * kOnes;
    // The pairs' run of one before not yet handed on: a plain local, never captured, so it
    // stays in a register while bytes are written. The step's bits of the row are asked for
    // at the first change.
    std::uint8_t pairBefore = 0;
    std::uint64_t pairCells = 0;
    std::uint64_t* changedBits = nullptr;
    bool changed = false;
    const std::uint64_t cellsFromRow = states_.size() - rowStart;
    // The last column at which eight cells of the row up to right can be read at once.
    const int lastWhole = int(std::min<std::uint64_t>(std::uint64_t(right) + 1, cellsFromRow)) - 8;
    const auto maskByte = [mask](int c) {
        return mask != nullptr ? unsigned(mask[c / 64] >> (c % 64)) & 0xFF : 0xFFu;
    };
    // The one state the cells of the last eight were all in, as eight bytes, what they
    // became, and the cells in it since counted.
    bool haveAlike = false;
    std::uint64_t alike = 0, alikeTo = 0, alikeStates = 0, alikeCells = 0;
#if defined(__SSE2__)
    __m128i alikeV{}, alikeToV{}, statesV{}, cellsV{};  // the same, sixteen bytes each
#endif
    std::int64_t alikeCount = 0;
    const auto countAlike = [&counts, &types](std::uint64_t state, std::uint64_t to,
                                              std::int64_t n) {
        counts[types[state & 0xFF]] -= n;
        counts[types[(state & 0xFF & ~editstate::kEdit) | (to & 0xFF)]] += n;
    };
    for (int c = left & ~7; c <= right; c += 8) {
#if defined(__SSE2__)
        // Sixteen cells at a time while those the mask covers are as the last ones changed.
        if (haveAlike && c % 16 == 0 && c >= left && mask == nullptr && edits == nullptr) {
            // A block's cells: only their states to look at, the counts once after.
            const int from = c;
            for (; c + 15 <= right && std::uint64_t(c) + 16 <= cellsFromRow; c += 16) {
                auto* stateBytes = reinterpret_cast<__m128i*>(states + c);
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(stateBytes), alikeV)) !=
                    0xFFFF) {
                    break;
                }
                _mm_storeu_si128(stateBytes, statesV);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + c), cellsV);
            }
            if (c > from) {
                if (changedBits != nullptr) {
                    bitrows::SetColumns(changedBits, from, c - from);
                }
                alikeCount += c - from;
                pairCells += std::uint64_t(c - from);
            }
            if (c > right) {
                break;
            }
        } else if (haveAlike && c % 16 == 0 && c >= left) {
            for (; c + 15 <= right && std::uint64_t(c) + 16 <= cellsFromRow; c += 16) {
                const unsigned sixteen =
                    mask != nullptr ? unsigned(mask[c / 64] >> (c % 64)) & 0xFFFF : 0xFFFF;
                if (sixteen == 0) {
                    continue;
                }
                auto* stateBytes = reinterpret_cast<__m128i*>(states + c);
                auto* cellBytes = reinterpret_cast<__m128i*>(cells + c);
                const __m128i v = _mm_loadu_si128(stateBytes);
                unsigned alikeCells16 = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, alikeV)));
                if (edits != nullptr) {
                    const __m128i to16 =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(edits + c));
                    alikeCells16 &= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(to16, alikeToV)));
                }
                if ((alikeCells16 & sixteen) != sixteen) {
                    break;
                }
                if (sixteen == 0xFFFF) {
                    _mm_storeu_si128(stateBytes, statesV);
                    _mm_storeu_si128(cellBytes, cellsV);
                } else {
                    const __m128i m = _mm_set_epi64x(std::int64_t(kByteMasks[sixteen >> 8]),
                                                     std::int64_t(kByteMasks[sixteen & 0xFF]));
                    _mm_storeu_si128(stateBytes, _mm_or_si128(_mm_and_si128(m, statesV),
                                                              _mm_andnot_si128(m, v)));
                    _mm_storeu_si128(cellBytes,
                                     _mm_or_si128(_mm_and_si128(m, cellsV),
                                                  _mm_andnot_si128(m, _mm_loadu_si128(cellBytes))));
                }
                if (changedBits != nullptr) {
                    changedBits[c / 64] |= std::uint64_t(sixteen) << (c % 64);
                }
                const std::int64_t n = kBitCounts[sixteen & 0xFF] + kBitCounts[sixteen >> 8];
                alikeCount += n;
                pairCells += std::uint64_t(n);
            }
            if (c > right) {
                break;
            }
        }
#endif
        unsigned bits = maskByte(c);
        if (c < left) {
            bits &= 0xFFu << (left - c);
        }
        if (c + 7 > right) {
            bits &= 0xFFu >> (c + 7 - right);
        }
        if (bits == 0) {
            continue;
        }
        // The map's last cells have no eight bytes to read at once: a copy stands in.
        const bool whole = std::uint64_t(c) + 8 <= cellsFromRow;
        if (haveAlike && whole) {
            // Cells all in the state of the eight before: a compare and two writes.
            const std::uint64_t m = kByteMasks[bits];
            const std::uint64_t v = Load8(states + c);
            if (((v ^ alike) & m) == 0 &&
                (edits == nullptr || ((Load8(edits + c) ^ alikeTo) & m) == 0)) {
                Store8(states + c, (v & ~m) | (alikeStates & m));
                Store8(cells + c, (Load8(cells + c) & ~m) | (alikeCells & m));
                if (changedBits != nullptr) {
                    changedBits[c / 64] |= std::uint64_t(bits) << (c % 64);
                }
                int end = c + 8;
                if (bits == 0xFF && mask == nullptr && edits == nullptr) {
                    // A block's cells: only their states to look at.
                    while (end <= lastWhole && Load8(states + end) == alike) {
                        Store8(states + end, alikeStates);
                        Store8(cells + end, alikeCells);
                        end += 8;
                    }
                } else if (bits == 0xFF) {
                    while (end <= lastWhole && maskByte(end) == 0xFF &&
                           Load8(states + end) == alike &&
                           (edits == nullptr || Load8(edits + end) == alikeTo)) {
                        Store8(states + end, alikeStates);
                        Store8(cells + end, alikeCells);
                        end += 8;
                    }
                }
                if (end > c + 8 && changedBits != nullptr) {
                    bitrows::SetColumns(changedBits, c + 8, end - c - 8);
                }
                const std::int64_t n = kBitCounts[bits] + (end - c - 8);
                alikeCount += n;
                pairCells += std::uint64_t(n);
                c = end - 8;
                continue;
            }
        }
        if (alikeCount != 0) {
            countAlike(alike, alikeTo, alikeCount);
            alikeCount = 0;
        }
        haveAlike = false;
        const std::size_t have = whole ? 8 : std::size_t(cellsFromRow - std::uint64_t(c));
        std::uint64_t v = 0, old = 0, to = editWord;
        if (whole) {
            v = Load8(states + c);
            old = Load8(cells + c);
        } else {
            std::memcpy(&v, states + c, have);
            std::memcpy(&old, cells + c, have);
        }
        if (edits != nullptr) {
            to = 0;
            std::memcpy(&to, edits + c, have);
        }
        const std::uint64_t x = (v & kEditBytes) ^ to;
        const std::uint64_t changedHigh = (x + 0x7F7F7F7F7F7F7F7Fu) & kHighBits & kByteMasks[bits];
        if (changedHigh == 0) {
            continue;
        }
        if (step != nullptr && changedBits == nullptr) {
            changedBits = step->rowBits(row, c / 64, right / 64);
        }
        const std::uint64_t byteMask = (changedHigh >> 7) * 0xFF;
        const std::uint64_t newStates = v ^ ((v ^ ((v & ~kEditBytes) | to)) & byteMask);
        const std::uint64_t newCells = old ^ ((old ^ ClassesOfEight(view, newStates)) & byteMask);
        if (whole) {
            Store8(states + c, newStates);
            Store8(cells + c, newCells);
        } else {
            std::memcpy(states + c, &newStates, have);
            std::memcpy(cells + c, &newCells, have);
        }
        changed = true;
        if (changedBits != nullptr) {
            changedBits[c / 64] |= ((changedHigh >> 7) * 0x0102040810204080u >> 56) << (c % 64);
        }
        // The next eight may go the short way if they are as the last cell changed here was
        // and change as it did: the fast way checks every cell it takes.
        if (whole) {
            const int shift = (63 - std::countl_zero(changedHigh)) & ~7;
            const std::uint64_t lastState = (v >> shift & 0xFF) * kOnes;
            const std::uint64_t lastTo = (to >> shift & 0xFF) * kOnes;
            haveAlike = true;
            // Walls in even ground bring the same state back again and again: what it becomes
            // is worked out when it is a new one.
            if (lastState != alike || lastTo != alikeTo || alikeStates == 0) {
                alike = lastState;
                alikeTo = lastTo;
                alikeStates = (lastState & ~kEditBytes) | lastTo;
                alikeCells = ClassesOfEight(view, alikeStates);
#if defined(__SSE2__)
                alikeV = _mm_set1_epi64x(std::int64_t(alike));
                alikeToV = _mm_set1_epi64x(std::int64_t(alikeTo));
                statesV = _mm_set1_epi64x(std::int64_t(alikeStates));
                cellsV = _mm_set1_epi64x(std::int64_t(alikeCells));
#endif
            }
        }
        // By pieces of one state before and after, in order.
        for (std::uint64_t rest = changedHigh; rest != 0;) {
            const int shift = std::countr_zero(rest) & ~7;
            const auto state = std::uint8_t(v >> shift);
            const auto after = std::uint8_t(to >> shift);
            const std::uint64_t y = (v ^ (state * kOnes)) | (to ^ (after * kOnes));
            const std::uint64_t differ = (((y & ~kHighBits) + ~kHighBits) | y) & kHighBits & rest;
            const std::uint64_t piece = differ != 0 ? rest & ((differ & -differ) - 1) : rest;
            rest &= ~piece;
            const auto n = std::int64_t((piece >> 7) * kOnes >> 56);  // the high bits, added
            counts[types[state]] -= n;
            counts[types[(state & ~editstate::kEdit) | after]] += n;
            if (step != nullptr) {
                const auto was = std::uint8_t(state & editstate::kEdit);
                if (was != pairBefore) {
                    step->addPairs(pairCells, pairBefore, edit);
                    pairBefore = was;
                    pairCells = 0;
                }
                pairCells += std::uint64_t(n);
            }
        }
    }
    if (alikeCount != 0) {
        countAlike(alike, alikeTo, alikeCount);
    }
    if (step != nullptr) {
        step->addPairs(pairCells, pairBefore, edit);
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
    EditStep::Pairs pairs = built.pairs(false);
    built.forEachRow(map_.width, [&](int row, const std::uint64_t* bits, int left, int right) {
        bitrows::ForEachRun(bits, left, right, [&](int column, int length) {
            for (int c = column; c < column + length; ++c) {
                std::uint8_t state = 0;
                pairs.next(1, state);
                const std::uint64_t chunk =
                    std::uint64_t(row) * std::uint64_t(chunksPerRow_) + std::uint64_t(c / kChunk);
                std::uint8_t& pair = before_[chunk * kChunkBytes + c % kChunk / 2];
                const int shift = c % 2 * 4;
                pair = std::uint8_t((pair & ~(15 << shift)) | state << shift);
            }
        });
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
            const auto state = std::uint8_t(states[j] & editstate::kEdit);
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
    try {
        if (direct_ && !paintsInOrder(block.top(), block.bottom(), block.left())) {
            rememberDirectStep();
        }
        for (int r = block.top(); r <= block.bottom(); ++r) {
            if (!direct_ && !strokeLost_) {
                rememberBefore(r, block.left(), block.right());
            }
            strokeChanged_ |= setRowStates(r, block.left(), block.right(), nullptr, edit, nullptr,
                                           direct_ ? &directStep_ : nullptr);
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

// A word of the mask is one remembered chunk of the row.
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
    const int words = (map_.width + 63) / 64;
    const auto bitsOf = [&](int k) {
        const int n = std::min(64, map_.width - k * 64);
        return mask[k] & (n == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1);
    };
    int first = -1, last = -1;
    for (int k = 0; k < words; ++k) {
        if (const std::uint64_t bits = bitsOf(k); bits != 0) {
            first = first < 0 ? k * 64 + std::countr_zero(bits) : first;
            last = k * 64 + 63 - std::countl_zero(bits);
        }
    }
    if (first < 0) {
        return;
    }
    try {
        if (direct_ && !paintsInOrder(row, row, first)) {
            rememberDirectStep();
        }
        if (!direct_ && !strokeLost_) {
            for (int k = first / 64; k <= last / 64; ++k) {
                if (bitsOf(k) != 0) {
                    rememberBefore(row, k * 64, k * 64);
                }
            }
        }
        strokeChanged_ |= setRowStates(row, first, last, mask, PaintedState(value.type), nullptr,
                                       direct_ ? &directStep_ : nullptr);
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
            const auto now = std::uint8_t(states[j] & editstate::kEdit);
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

// Sets the cells of the step to undo (their states before it) or to redo (after it): a row
// whose cells all take one state at once, others piece by piece.
ChangedCells MapDocument::replay(bool forward) {
    if (forward ? !canRedo() : !canUndo()) {
        return {};
    }
    const EditStep* step = forward ? history_.toRedo() : history_.toUndo();
    ChangedCells changed;
    changed.bounds = step->bounds();
    EditStep::Pairs pairs = step->pairs(forward);
    // Everything it needs is allocated before a cell changes, so running out of memory never
    // leaves a step half undone: the runs listed go up to one row past the most kept.
    std::vector<std::uint8_t> rowEdits(std::size_t(map_.width) + 16);
    const std::size_t mostRuns = std::size_t(changed.bounds.height()) * 4;
    changed.runs.reserve(mostRuns + std::size_t(map_.width) / 2 + 1);
    bool keepRuns = true;
    step->forEachRow(map_.width, [&](int row, const std::uint64_t* bits, int left, int right) {
        const std::uint64_t cells = bitrows::CountColumns(bits, left, right);
        if (keepRuns) {
            bitrows::ForEachRun(bits, left, right, [&](int column, int length) {
                changed.runs.push_back({row, column, length});
            });
        }
        changed.cells += cells;
        if (keepRuns && changed.runs.size() > mostRuns) {
            keepRuns = false;
            changed.runs = std::vector<CellRun>();
        }
        std::uint8_t state = 0;
        std::uint64_t piece = pairs.next(cells, state);
        if (piece == cells) {
            setRowStates(row, left, right, bits, state, nullptr, nullptr);
            return;
        }
        // Cells of more than one state: the row's states first, then the row at once.
        bitrows::ForEachRun(bits, left, right, [&](int column, int length) {
            const auto first = int(std::min(piece, std::uint64_t(length)));
            std::memset(rowEdits.data() + column, state, std::size_t(first));
            piece -= std::uint64_t(first);
            pairs.take(rowEdits.data() + column + first, std::uint64_t(length - first));
        });
        setRowStates(row, left, right, bits, 0, rowEdits.data(), nullptr);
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
