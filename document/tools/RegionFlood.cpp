#include "RegionFlood.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "ByteLanes.h"
#include "MapDocument.h"

namespace tessvale {
namespace {

// The cells of picture row r that look like the match (and, where given, have the same type
// and lie within the selection), into bits.
void MarkLike(const StateRows& cells, int r, StateMatch match,
              const std::function<bool(QPoint)>& sameType, const Selection* within,
              std::uint64_t* bits) {
    lanes::MarkMatching(cells.row(r), 0, cells.width, match.mask, match.value, match.equal, bits);
    if (sameType) {
        for (int c = 0; c < cells.width; ++c) {
            if ((bits[c / 64] >> (c % 64) & 1) != 0 && !sameType(QPoint(c, r))) {
                bits[c / 64] &= ~(std::uint64_t(1) << (c % 64));
            }
        }
    }
    if (within != nullptr && !within->empty()) {
        const std::uint64_t* inside = within->row(r);
        for (int k = 0; k < within->words(); ++k) {
            bits[k] &= inside[k];
        }
    }
}

// Known types are classes of their own; unknown ones are told apart by their whole value.
std::function<bool(QPoint)> SameTypeAs(const MapDocument& document, QPoint cell, CellView view) {
    if (view != CellView::Types || StateClass(document.stateAt(cell)) != kUnknownCellClass) {
        return {};
    }
    return [&document, type = document.typeAt(cell)](QPoint other) {
        return document.typeAt(other) == type;
    };
}

// The cells of the region, and those the fill has reached, a bit a cell, row by row. A row
// of the region is found the first time the fill comes near it, so a small fill on a large
// map looks at few rows.
class RegionBits {
public:
    // sameType, where there is one, also has to hold for a cell that matches.
    RegionBits(const StateRows& cells, StateMatch match, std::function<bool(QPoint)> sameType,
               const Selection* within, Selection& reached)
        : cells_(cells),
          words_((cells.width + 63) / 64),
          match_(match),
          bits_(std::size_t(words_) * std::size_t(cells.height)),
          found_(std::size_t(cells.height)),
          sameType_(std::move(sameType)),
          within_(within),
          reached_(reached) {}

    const std::uint64_t* row(int r) {
        std::uint64_t* bits = bits_.data() + std::size_t(r) * std::size_t(words_);
        if (!found_[std::size_t(r)]) {
            MarkLike(cells_, r, match_, sameType_, within_, bits);
            found_[std::size_t(r)] = true;
        }
        return bits;
    }
    std::uint64_t* reached(int r) { return reached_.row(r); }
    int words() const { return words_; }

private:
    StateRows cells_;
    int words_;
    StateMatch match_;
    std::vector<std::uint64_t> bits_;
    std::vector<bool> found_;
    std::function<bool(QPoint)> sameType_;
    const Selection* within_;
    Selection& reached_;
};

// The cells of region joined to those of reached within a word, toward bit 63: adding the
// reached cells to the region carries through the rest of each run they are in.
std::uint64_t GrowUp(std::uint64_t reached, std::uint64_t region) {
    return reached | (((region + reached) ^ region) & region);
}

// The same toward bit 0, by doubling steps: each step lets the reached cells go twice as far
// through cells of the region.
std::uint64_t GrowDown(std::uint64_t reached, std::uint64_t region) {
    std::uint64_t through = region;
    reached |= through & (reached >> 1);
    through &= through >> 1;
    reached |= through & (reached >> 2);
    through &= through >> 2;
    reached |= through & (reached >> 4);
    through &= through >> 4;
    reached |= through & (reached >> 8);
    through &= through >> 8;
    reached |= through & (reached >> 16);
    through &= through >> 16;
    return reached | (through & (reached >> 32));
}

// Rows with cells newly reached that have yet to grow through their runs and pass them on
// to the rows above and below: for each, the words where the new cells are.
class PendingRows {
public:
    explicit PendingRows(int height)
        : first_(std::size_t(height), -1), last_(std::size_t(height), -1) {}

    // Says whether the row was not pending before.
    bool add(int row, int word) {
        int& first = first_[std::size_t(row)];
        int& last = last_[std::size_t(row)];
        if (first < 0) {
            first = last = word;
            return true;
        }
        first = std::min(first, word);
        last = std::max(last, word);
        return false;
    }
    bool has(int row) const { return first_[std::size_t(row)] >= 0; }
    // The row's words, and the row no longer pending.
    std::pair<int, int> take(int row) {
        const std::pair<int, int> words{first_[std::size_t(row)], last_[std::size_t(row)]};
        first_[std::size_t(row)] = -1;
        return words;
    }

private:
    std::vector<int> first_, last_;
};

}  // namespace

// A scanline fill a word at a time. The region is kept as a bit a cell, and so is what the
// fill has reached. A row with new cells grows them through their runs 64 cells at a time
// (across words while a run goes on) and passes every reached cell above and below that is
// of the region on to those rows. Rows are taken in sweeps down and up the map, so a row
// passes its cells on to the next row in the sweep at once, and the sweeps go on until no row
// has new cells: a region of one piece takes two sweeps, a maze one sweep a turn back of its
// corridors, never a deep call stack. What was reached is the region.
void JoinedCells(const MapDocument& document, QPoint cell, CellView view, const Selection* within,
                 Selection& out) {
    out.reset(document.width(), document.height());
    if (!QRect(0, 0, document.width(), document.height()).contains(cell) ||
        (within != nullptr && !within->empty() && !within->contains(cell))) {
        return;
    }
    const int height = document.height();
    const std::uint8_t clicked = document.stateAt(cell);
    RegionBits regionBits(document.rows(), StatesLike(clicked, view),
                          SameTypeAs(document, cell, view), within, out);
    const int words = regionBits.words();
    PendingRows pending(height);
    regionBits.reached(cell.y())[cell.x() / 64] |= std::uint64_t(1) << (cell.x() % 64);
    pending.add(cell.y(), cell.x() / 64);
    // The rows pending that this sweep leaves behind it, for the next sweep.
    int behindFirst = cell.y(), behindLast = cell.y();
    for (bool down = true; behindFirst <= behindLast; down = !down) {
        const int first = behindFirst, last = behindLast;
        behindFirst = height;
        behindLast = -1;
        // The sweep goes on past last while it leaves rows pending ahead of it.
        int ahead = down ? last : first;
        for (int row = down ? first : last; down ? row <= ahead : row >= ahead;
             row += down ? 1 : -1) {
            if (!pending.has(row)) {
                continue;
            }
            auto [from, to] = pending.take(row);
            const std::uint64_t* in = regionBits.row(row);
            std::uint64_t* reached = regionBits.reached(row);
            // Through the runs toward the right, on into the next word while a run goes on,
            // then toward the left likewise.
            std::uint64_t carry = 0;
            int k = from;
            for (; k < words && (k <= to || carry != 0); ++k) {
                const std::uint64_t grown = GrowUp((reached[k] | carry) & in[k], in[k]);
                reached[k] = grown;
                carry = grown >> 63;
            }
            to = k - 1;
            carry = 0;
            for (k = to; k >= 0 && (k >= from || carry != 0); --k) {
                const std::uint64_t grown = GrowDown((reached[k] | carry << 63) & in[k], in[k]);
                reached[k] = grown;
                carry = grown & 1;
            }
            from = k + 1;
            for (const int next : {row - 1, row + 1}) {
                if (next < 0 || next >= height) {
                    continue;
                }
                const std::uint64_t* nextIn = regionBits.row(next);
                std::uint64_t* nextReached = regionBits.reached(next);
                bool passed = false;
                for (k = from; k <= to; ++k) {
                    const std::uint64_t fresh = reached[k] & nextIn[k] & ~nextReached[k];
                    if (fresh != 0) {
                        nextReached[k] |= fresh;
                        pending.add(next, k);
                        passed = true;
                    }
                }
                if (!passed) {
                    continue;
                }
                if ((next > row) == down) {
                    ahead = down ? std::max(ahead, next) : std::min(ahead, next);
                } else {
                    behindFirst = std::min(behindFirst, next);
                    behindLast = std::max(behindLast, next);
                }
            }
        }
    }
    out.rowsChanged();
}

void SameCells(const MapDocument& document, QPoint cell, CellView view, const Selection* within,
               Selection& out) {
    out.reset(document.width(), document.height());
    if (!QRect(0, 0, document.width(), document.height()).contains(cell)) {
        return;
    }
    const StateRows cells = document.rows();
    const StateMatch match = StatesLike(document.stateAt(cell), view);
    const std::function<bool(QPoint)> sameType = SameTypeAs(document, cell, view);
    for (int r = 0; r < cells.height; ++r) {
        MarkLike(cells, r, match, sameType, within, out.row(r));
    }
    out.rowsChanged();
}

}  // namespace tessvale
