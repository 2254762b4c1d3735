#pragma once

// The undo history: one step a stroke, each holding only the cells its stroke changed.

#include <QRect>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace tessvale {

// A cell's two editable facts, packed in two bits.
enum CellFlag : std::uint8_t { kBlocked = 1, kPainted = 2 };

// A cell of a stroke: its index in picture order (row * width + column) and its flags
// before and after the stroke.
struct CellChange {
    std::uint64_t index;
    std::uint8_t before, after;
};

// Cells that changed together, as row segments in picture order.
struct CellRun {
    int row, column, length;
};
struct ChangedCells {
    std::vector<CellRun> runs;
    QRect bounds;  // picture columns and rows
};

// The cells of one stroke as the step will keep them, handed over one by one.
class EditStepBuilder {
public:
    explicit EditStepBuilder(int width) : width_(std::uint64_t(width)) {}
    // Cells in increasing index order, each a real change.
    void add(std::uint64_t index, std::uint8_t before, std::uint8_t after);
    bool empty() const { return first_; }

private:
    friend class EditStep;
    void endRun();

    std::uint64_t width_;
    std::vector<std::uint8_t> data_;
    std::vector<std::uint8_t> run_;  // the nibbles of the run under way
    std::uint64_t runStart_ = 0, next_ = 0;
    std::uint64_t previousEnd_ = 0;  // the index just past the last run written
    int left_ = 0, right_ = -1, top_ = -1, bottom_ = -1;
    bool first_ = true;
};

// One stroke. Its cells are kept as runs of consecutive indices within a picture row (a
// varint gap from the previous run, a varint length), each with the cells' flags before
// and after the stroke as a nibble a cell: packed two to a byte, or, where fewer bytes do
// it, as repeats of one nibble (a varint count and the nibble). So a brush of any width
// takes about half a byte a cell, and a large shape over even ground next to nothing.
class EditStep {
public:
    EditStep(std::uint64_t id, EditStepBuilder&& cells);

    std::uint64_t id() const { return id_; }
    std::size_t bytes() const { return sizeof(*this) + data_.size(); }
    const QRect& bounds() const { return bounds_; }

    // Calls visit(index, flags) for every cell with its flags before (undo) or after (redo)
    // the stroke, run by run, and returns the runs.
    template <class Visit>
    ChangedCells replay(bool after, int width, Visit visit) const;

private:
    std::uint64_t id_;
    QRect bounds_;
    std::vector<std::uint8_t> data_;
};

// The steps, oldest first, with the number of them that are applied; a new step drops those
// undone. Its size is capped: the oldest steps go first.
class EditHistory {
public:
    static constexpr std::size_t kDefaultLimit = std::size_t(256) << 20;

    void clear();
    void swap(EditHistory& other) noexcept;
    // A stroke that changed cells (sorted by index, one entry a cell, every one a real
    // change); the steps undone before it are dropped.
    void add(const std::vector<CellChange>& changes, int width);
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
}  // namespace detail

template <class Visit>
ChangedCells EditStep::replay(bool after, int width, Visit visit) const {
    ChangedCells changed;
    changed.bounds = bounds_;
    const std::uint8_t* p = data_.data();
    const std::uint8_t* end = p + data_.size();
    std::uint64_t next = 0;  // the index just past the previous run
    const int shift = after ? 2 : 0;
    while (p < end) {
        const std::uint64_t start = next + detail::ReadVarint(p);
        const std::uint64_t header = detail::ReadVarint(p);
        const std::uint64_t length = header >> 1;
        if (header & 1) {
            for (std::uint64_t i = 0; i < length;) {
                const std::uint64_t repeat = detail::ReadVarint(p);
                const auto flags = std::uint8_t(repeat >> shift & 3);
                for (std::uint64_t k = 0; k < repeat >> 4; ++k, ++i) {
                    visit(start + i, flags);
                }
            }
        } else {
            for (std::uint64_t i = 0; i < length; ++i) {
                visit(start + i, std::uint8_t(p[i / 2] >> (i % 2 * 4) >> shift & 3));
            }
            p += (length + 1) / 2;
        }
        changed.runs.push_back(
            {int(start / std::uint64_t(width)), int(start % std::uint64_t(width)), int(length)});
        next = start + length;
    }
    return changed;
}

}  // namespace tessvale
