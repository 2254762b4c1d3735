#pragma once

// The undo history: one step a stroke, each holding only the cells its stroke changed.

#include <QRect>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace tessvale {

// Cells that changed together, as row segments in picture order.
struct CellRun {
    int row, column, length;
};
struct ChangedCells {
    std::vector<CellRun> runs;
    QRect bounds;  // picture columns and rows
};

// The cells of one stroke as the step will keep them, handed over in picture order (row by
// row, each from left to right), each a real change of the cell's edit state (a nibble:
// see CellStates.h) from before to after.
class EditStepBuilder {
public:
    // count consecutive cells of a picture row from column on, all changed alike. Cells next
    // to the last ones, as most are, take the short way.
    void add(int row, int column, int count, std::uint8_t before, std::uint8_t after) {
        if (!first_ && row == row_ && column == next_) {
            next_ += count;
            addRun(std::uint64_t(count), before, after);
        } else {
            addElsewhere(row, column, count, before, after);
        }
    }
    bool empty() const { return first_; }

private:
    friend class EditStep;
    void endRow();
    void endInterval();
    void addElsewhere(int row, int column, int count, std::uint8_t before, std::uint8_t after);
    void addRun(std::uint64_t count, std::uint8_t before, std::uint8_t after);
    void endRun();
    void flushLiteral();
    void finish();

    // Where the cells are: for each row with changes, its distance from the previous such
    // row and its changed columns, as intervals or as a bitmap, whichever is smaller.
    std::vector<std::uint8_t> where_;
    // What they were and became: runs of one before, in chunks of one after.
    std::vector<std::uint8_t> what_;

    std::vector<std::pair<int, int>> rowIntervals_;  // (column, length) of the row under way
    int intervalStart_ = 0, next_ = 0;               // columns of the interval under way
    int row_ = -1, previousRow_ = -1;
    bool chunkOpen_ = false;
    std::uint8_t chunkAfter_ = 0, runBefore_ = 0;
    std::uint64_t runLength_ = 0;
    std::array<std::uint8_t, 512> literal_{};  // the befores of short runs, to be written
    std::size_t literalSize_ = 0;
    int left_ = 0, right_ = -1, top_ = -1, bottom_ = -1;
    bool first_ = true;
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

    // Calls visit(index, count, state) for every piece of consecutive cells that take one
    // state before (undo) or after (redo) the stroke, and returns the changed rows' runs.
    template <class Visit>
    ChangedCells replay(bool after, int width, Visit visit) const;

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

// ---- EditStep::replay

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

// Reads a step's pairs run by run and hands out pieces of one state.
class PairReader {
public:
    PairReader(const std::uint8_t* p, bool after) : p_(p), after_(after) {}

    // The next piece of at most limit cells that share a state: its length and state.
    std::uint64_t next(std::uint64_t limit, std::uint8_t& state) {
        while (left_ == 0) {
            if (!inChunk_) {
                chunkAfter_ = *p_++;
                inChunk_ = true;
            }
            const std::uint64_t run = ReadVarint(p_);
            if (run == 0) {
                inChunk_ = false;  // the chunk's end
                continue;
            }
            left_ = run >> 4;
            before_ = std::uint8_t(run & 15);
            if (before_ == kLiteralBefores) {
                literal_ = p_;
                position_ = 0;
                p_ += (left_ + 1) / 2;
            }
        }
        std::uint64_t length = limit < left_ ? limit : left_;
        if (after_) {
            state = chunkAfter_;
        } else if (before_ != kLiteralBefores) {
            state = before_;
        } else {
            state = std::uint8_t(literal_[position_ / 2] >> (position_ % 2 * 4) & 15);
            length = 1;
        }
        position_ += length;
        left_ -= length;
        return length;
    }

private:
    const std::uint8_t* p_;
    bool after_;
    bool inChunk_ = false;
    std::uint64_t left_ = 0, position_ = 0;
    const std::uint8_t* literal_ = nullptr;
    std::uint8_t chunkAfter_ = 0, before_ = 0;
};

}  // namespace detail

template <class Visit>
ChangedCells EditStep::replay(bool after, int width, Visit visit) const {
    ChangedCells changed;
    changed.bounds = bounds_;
    const std::uint8_t* p = where_.data();
    const std::uint8_t* end = p + where_.size();
    detail::PairReader pairs(what_.data(), after);
    const auto columns = std::uint64_t(width);
    const auto interval = [&](int row, int column, int length) {
        changed.runs.push_back({row, column, length});
        std::uint64_t index = std::uint64_t(row) * columns + std::uint64_t(column);
        for (std::uint64_t left = std::uint64_t(length); left > 0;) {
            std::uint8_t state = 0;
            const std::uint64_t piece = pairs.next(left, state);
            visit(index, piece, state);
            index += piece;
            left -= piece;
        }
    };
    int row = -1;
    while (p < end) {
        row += int(detail::ReadVarint(p));
        const std::uint64_t header = detail::ReadVarint(p);
        if (header & 1) {
            // A bitmap of the row's span: its first column, its length, a bit a column.
            const int start = int(detail::ReadVarint(p));
            const int span = int(header >> 1);
            for (int i = 0; i < span;) {
                if ((p[i / 8] >> (i % 8) & 1) == 0) {
                    ++i;
                    continue;
                }
                int j = i + 1;
                while (j < span && (p[j / 8] >> (j % 8) & 1) != 0) {
                    ++j;
                }
                interval(row, start + i, j - i);
                i = j;
            }
            p += (span + 7) / 8;
        } else {
            // Intervals: each a gap from the end of the one before and a length less one.
            int column = 0;
            for (std::uint64_t k = header >> 1; k > 0; --k) {
                column += int(detail::ReadVarint(p));
                const int length = int(detail::ReadVarint(p)) + 1;
                interval(row, column, length);
                column += length;
            }
        }
    }
    return changed;
}

}  // namespace tessvale
