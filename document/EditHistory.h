#pragma once

// The undo history: one step a stroke, each holding only the cells its stroke changed.

#include <QRect>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "BitRows.h"

namespace tessvale {

// Cells that changed together, as row segments in picture order.
struct CellRun {
    int row, column, length;
};
struct ChangedCells {
    // The runs of the changed rows; none where they are more than four a row (a maze's),
    // where bounds stand for them.
    std::vector<CellRun> runs;
    QRect bounds;             // picture columns and rows
    std::uint64_t cells = 0;  // how many changed
};

// The cells of one stroke as the step will keep them, each a real change of the cell's edit
// state (a nibble: see CellStates.h) from before to after. Where the cells are and what they
// were and became are told apart: the rows come in picture order, and the pairs in the order
// of the cells they belong to (row by row, each from left to right).
class EditStepBuilder {
public:
    // count consecutive cells of a picture row from column on, all changed alike.
    void add(int row, int column, int count, std::uint8_t before, std::uint8_t after);
    // Where, for many cells at once: the words firstWord to lastWord of a picture row's bits,
    // for the caller to set the bits of the cells it changes (column c is bit c % 64 of word
    // c / 64). The row must have a changed cell among them. The words stay valid until the
    // builder is next called.
    std::uint64_t* rowBits(int row, int firstWord, int lastWord);
    // What: the next count cells told of were before and are after.
    void addPairs(std::uint64_t count, std::uint8_t before, std::uint8_t after);
    bool empty() const { return row_ < 0; }

private:
    friend class EditStep;
    // The cells of a picture row at columns 64 * word + i, for each bit i of bits.
    void addCellBits(int row, int word, std::uint64_t bits);
    void toRow(int row);
    void endRow();
    void endRun();
    void flushLiteral();
    void finish();

    // Where the cells are: for each row with changes, its distance from the previous such
    // row and its changed columns, as intervals or as a bitmap, whichever is smaller.
    std::vector<std::uint8_t> where_;
    // What they were and became: runs of one before, in chunks of one after.
    std::vector<std::uint8_t> what_;

    std::vector<std::uint64_t> rowBits_;  // the changed columns of the row under way, a bit each
    int firstWord_ = 0, lastWord_ = 0;    // the words of rowBits_ in use
    int row_ = -1, previousRow_ = -1;
    bool chunkOpen_ = false;
    std::uint8_t chunkAfter_ = 0, runBefore_ = 0;
    std::uint64_t runLength_ = 0;
    std::array<std::uint8_t, 512> literal_{};  // the befores of short runs, to be written
    std::size_t literalSize_ = 0;
    int left_ = 0, right_ = -1, top_ = -1, bottom_ = -1;
};

// One stroke: its changed cells, their edit states before and after it, and their bounds.
// A large shape over even ground takes next to nothing, a brush over mixed ground about a
// byte a run of cells alike.
class EditStep {
public:
    EditStep(std::uint64_t id, EditStepBuilder&& cells);

    std::uint64_t id() const { return id_; }
    std::size_t bytes() const { return sizeof(*this) + where_.size() + what_.size(); }
    const QRect& bounds() const { return bounds_; }

    // Calls visit(row, bits, left, right) for each changed row in picture order: bits holds its
    // changed columns (column c is bit c % 64 of word c / 64), the first of them left and the
    // last right.
    template <class Visit>
    void forEachRow(int width, Visit visit) const;
    // The cells' states before (undo) or after (redo) the stroke, in the order of the rows.
    class Pairs;
    Pairs pairs(bool after) const;

private:
    std::uint64_t id_;
    QRect bounds_;
    std::vector<std::uint8_t> where_, what_;
};

// The steps, oldest first, with the number of them that are applied; a new step drops those
// undone. Its size is capped: the oldest steps go first.
class EditHistory {
public:
    static constexpr std::size_t kDefaultLimit = std::size_t(256) << 20;

    void clear();
    void swap(EditHistory& other) noexcept;
    // A stroke that changed cells; the steps undone before it are dropped.
    void add(EditStepBuilder&& cells);

    const EditStep* toUndo() const;
    const EditStep* toRedo() const;
    void undone() { --applied_; }
    void redone() { ++applied_; }

    // A state of the map is named by the last step applied to it (0: as opened).
    std::uint64_t currentState() const;

    std::size_t bytes() const { return bytes_; }
    std::size_t steps() const { return steps_.size(); }
    void setLimit(std::size_t bytes);

private:
    void keepWithinLimit();

    std::deque<EditStep> steps_;
    std::size_t applied_ = 0;
    std::size_t bytes_ = 0;
    std::size_t limit_ = kDefaultLimit;
    std::uint64_t nextId_ = 1;
    std::uint64_t baseState_ = 0;  // the state before the oldest step kept
};

// ---- EditStep::forEachRow and EditStep::Pairs

namespace detail {

inline std::uint64_t ReadVarint(const std::uint8_t*& p) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *p++;
        value |= std::uint64_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
}

// The before that marks a literal run: no cell's edit state.
constexpr std::uint8_t kLiteralBefores = 15;

}  // namespace detail

// Reads a step's pairs run by run and hands out pieces of one state.
class EditStep::Pairs {
public:
    Pairs(const std::uint8_t* p, bool after) : p_(p), after_(after) {}

    // The next piece of at most limit cells that share a state: its length and state. After
    // the stroke every cell of a chunk has one state, so a piece goes on over its runs.
    std::uint64_t next(std::uint64_t limit, std::uint8_t& state) {
        while (left_ == 0) {
            loadRun();
        }
        std::uint64_t length = limit < left_ ? limit : left_;
        if (after_) {
            state = chunkAfter_;
            left_ -= length;
            while (length < limit && left_ == 0 && loadRun()) {
                const std::uint64_t more = limit - length < left_ ? limit - length : left_;
                length += more;
                left_ -= more;
            }
            return length;
        }
        if (before_ != detail::kLiteralBefores) {
            state = before_;
        } else {
            state = std::uint8_t(literal_[position_ / 2] >> (position_ % 2 * 4) & 15);
            length = 1;
        }
        position_ += length;
        left_ -= length;
        return length;
    }

    // The states of the next n cells, one a byte, into out.
    void take(std::uint8_t* out, std::uint64_t n) {
        while (n > 0) {
            while (left_ == 0) {
                loadRun();
            }
            const std::uint64_t k = n < left_ ? n : left_;
            if (after_ || before_ != detail::kLiteralBefores) {
                const std::uint8_t state = after_ ? chunkAfter_ : before_;
                if (k <= 8) {
                    for (std::uint64_t i = 0; i < k; ++i) {
                        out[i] = state;  // a short run, a wall say: no call for it
                    }
                } else {
                    std::memset(out, state, k);
                }
            } else {
                for (std::uint64_t i = 0; i < k; ++i) {
                    const std::uint64_t at = position_ + i;
                    out[i] = std::uint8_t(literal_[at / 2] >> (at % 2 * 4) & 15);
                }
            }
            position_ += k;
            left_ -= k;
            out += k;
            n -= k;
        }
    }

private:
    // Reads the next run of the chunk under way, or starts the next chunk; false at a chunk's
    // end, where nothing is read.
    bool loadRun() {
        if (!inChunk_) {
            chunkAfter_ = *p_++;
            inChunk_ = true;
        }
        const std::uint64_t run = detail::ReadVarint(p_);
        if (run == 0) {
            inChunk_ = false;
            return false;
        }
        left_ = run >> 4;
        before_ = std::uint8_t(run & 15);
        if (before_ == detail::kLiteralBefores) {
            literal_ = p_;
            position_ = 0;
            p_ += (left_ + 1) / 2;
        }
        return true;
    }

    const std::uint8_t* p_;
    bool after_;
    bool inChunk_ = false;
    std::uint64_t left_ = 0, position_ = 0;
    const std::uint8_t* literal_ = nullptr;
    std::uint8_t chunkAfter_ = 0, before_ = 0;
};

inline EditStep::Pairs EditStep::pairs(bool after) const {
    return Pairs(what_.data(), after);
}

template <class Visit>
void EditStep::forEachRow(int width, Visit visit) const {
    std::vector<std::uint64_t> bits(std::size_t(width) / 64 + 2);
    const std::uint8_t* p = where_.data();
    const std::uint8_t* end = p + where_.size();
    int row = -1;
    while (p < end) {
        row += int(detail::ReadVarint(p));
        const std::uint64_t header = detail::ReadVarint(p);
        int left = 0, right = 0;
        if (header & 1) {
            // A bitmap of the row's span: its first column, its length, a bit a column, read
            // 64 at a time.
            left = int(detail::ReadVarint(p));
            const int span = int(header >> 1);
            right = left + span - 1;
            const int bytes = (span + 7) / 8;
            const int shift = left % 64;
            for (int q = 0; q * 8 < bytes; ++q) {
                std::uint64_t word = 0;
                std::memcpy(&word, p + q * 8, std::size_t(std::min(8, bytes - q * 8)));
                const std::size_t at = std::size_t(left / 64 + q);
                bits[at] |= word << shift;
                if (shift != 0) {
                    bits[at + 1] |= word >> (64 - shift);
                }
            }
            p += bytes;
        } else {
            // Intervals: each a gap from the end of the one before and a length less one.
            int column = 0;
            for (std::uint64_t k = header >> 1; k > 0; --k) {
                column += int(detail::ReadVarint(p));
                const int length = int(detail::ReadVarint(p)) + 1;
                if (k == header >> 1) {
                    left = column;
                }
                right = column + length - 1;
                bitrows::SetColumns(bits.data(), column, length);
                column += length;
            }
        }
        visit(row, static_cast<const std::uint64_t*>(bits.data()), left, right);
        std::fill(bits.begin() + left / 64, bits.begin() + right / 64 + 1, 0);
    }
}

}  // namespace tessvale
