/*
 * A set of map cells, one bit a cell and words_ 64-bit words a row, with bounds_ the tight
 * rectangle round the set bits. Each change to the bits ends in findBounds, which resets bounds_
 * and bumps revision_. empty() and contains() read bounds_, so bits and bounds must stay in step,
 * and writes through row() need rowsChanged() after them. clearTail keeps the bits past the last
 * column clear, which count() and the bounds rely on.
 */
#include "Selection.h"

#include <algorithm>
#include <bit>

#include "BitRows.h"

namespace tessvale {

// As the leading map editors have it: Shift adds, Ctrl takes away, both keep what both hold.
Selection::Combine Selection::CombineOf(Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    // Both modifiers are tested first, so Shift with Ctrl never falls through to Add.
    if (shift && ctrl) {
        return Combine::Intersect;
    }
    return shift ? Combine::Add : ctrl ? Combine::Subtract : Combine::Replace;
}

Selection::Selection(int width, int height) {
    reset(width, height);
}

void Selection::reset(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // Rounded up: width 100 takes 2 words a row, the second holding columns 64 to 99; negative
    // sizes become 0.
    words_ = (width_ + 63) / 64;
    bits_.assign(std::size_t(words_) * std::size_t(height_), 0);
    bounds_ = QRect();
    ++revision_;
}

bool Selection::contains(QPoint cell) const {
    // bounds_ always lies inside the map, so this turns away negative or too-large cells before
    // any row is read, and an empty selection holds nothing.
    if (!bounds_.contains(cell)) {
        return false;
    }
    return (row(cell.y())[cell.x() / 64] >> (cell.x() % 64) & 1) != 0;
}

std::uint64_t Selection::count() const {
    std::uint64_t n = 0;
    for (const std::uint64_t word : bits_) {
        n += std::uint64_t(bitrows::CountBits(word));
    }
    return n;
}

void Selection::clear() {
    // Already empty: nothing changes, so revision stays as it is.
    if (!empty()) {
        std::fill(bits_.begin(), bits_.end(), 0);
        bounds_ = QRect();
        ++revision_;
    }
}

void Selection::selectAll() {
    std::fill(bits_.begin(), bits_.end(), ~std::uint64_t(0));
    // Trims the fill: at width 100 the last word of each row keeps only its low 36 bits.
    clearTail();
    findBounds();
}

void Selection::combine(const Selection& other, Combine how) {
    // A selection of another size is ignored, with no revision bump.
    if (other.width_ != width_ || other.height_ != height_) {
        return;
    }
    for (std::size_t k = 0; k < bits_.size(); ++k) {
        const std::uint64_t theirs = other.bits_[k];
        std::uint64_t& ours = bits_[k];
        switch (how) {
            case Combine::Replace:
                ours = theirs;
                break;
            case Combine::Add:
                ours |= theirs;
                break;
            case Combine::Subtract:
                ours &= ~theirs;
                break;
            case Combine::Intersect:
                ours &= theirs;
                break;
        }
    }
    findBounds();
}

void Selection::combine(const QRect& cells, Combine how) {
    Selection shape(width_, height_);
    // A rectangle wholly off the map leaves shape empty, so Replace and Intersect then clear the
    // selection while Add and Subtract change nothing.
    const QRect block = cells.intersected(QRect(0, 0, width_, height_));
    if (!block.isEmpty()) {
        for (int r = block.top(); r <= block.bottom(); ++r) {
            bitrows::SetColumns(shape.row(r), block.left(), block.width());
        }
    }
    combine(shape, how);
}

void Selection::translate(QPoint offset) {
    if (empty() || offset.isNull()) {
        return;
    }
    // A fresh buffer, so moved runs never overwrite rows not yet read. Each run is clipped to the
    // map: a run from column 2 of length 5 moved by -4 becomes columns 0 to 2.
    std::vector<std::uint64_t> moved(bits_.size(), 0);
    const QRect from = bounds_;
    for (int r = from.top(); r <= from.bottom(); ++r) {
        const int to = r + offset.y();
        if (to < 0 || to >= height_) {
            continue;
        }
        std::uint64_t* target = moved.data() + std::size_t(to) * words_;
        bitrows::ForEachRun(row(r), from.left(), from.right(), [&](int column, int length) {
            const int left = std::max(column + offset.x(), 0);
            const int right = std::min(column + length - 1 + offset.x(), width_ - 1);
            if (left <= right) {
                bitrows::SetColumns(target, left, right - left + 1);
            }
        });
    }
    bits_.swap(moved);
    findBounds();
}

void Selection::rowsChanged() {
    clearTail();
    findBounds();
}

void Selection::clearTail() {
    if (width_ % 64 == 0) {
        return;
    }
    const std::uint64_t keep = (std::uint64_t(1) << (width_ % 64)) - 1;
    for (int r = 0; r < height_; ++r) {
        row(r)[words_ - 1] &= keep;
    }
}

void Selection::findBounds() {
    // Two passes: this one finds the rows and word columns holding any bit; the second ORs the
    // leftmost and rightmost such words over those rows to get exact columns, e.g. a lowest set
    // bit 3 in word 1 gives left 67.
    int top = -1, bottom = -1, leftWord = words_, rightWord = -1;
    for (int r = 0; r < height_; ++r) {
        const std::uint64_t* bits = row(r);
        for (int k = 0; k < words_; ++k) {
            if (bits[k] != 0) {
                top = top < 0 ? r : top;
                bottom = r;
                leftWord = std::min(leftWord, k);
                rightWord = std::max(rightWord, k);
            }
        }
    }
    // Bumped before the empty case returns, so a change that empties the selection still counts as
    // one.
    ++revision_;
    if (top < 0) {
        bounds_ = QRect();
        return;
    }
    std::uint64_t leftBits = 0, rightBits = 0;
    for (int r = top; r <= bottom; ++r) {
        leftBits |= row(r)[leftWord];
        rightBits |= row(r)[rightWord];
    }
    const int left = leftWord * 64 + std::countr_zero(leftBits);
    const int right = rightWord * 64 + 63 - std::countl_zero(rightBits);
    bounds_ = QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace tessvale
