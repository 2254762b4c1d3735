#include "EditHistory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace tessvale {
namespace {

void AppendVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    if (value < 0x80) {
        out.push_back(std::uint8_t(value));  // most runs of a row and most gaps
        return;
    }
    for (; value >= 0x80; value >>= 7) {
        out.push_back(std::uint8_t(value | 0x80));
    }
    out.push_back(std::uint8_t(value));
}

std::size_t VarintSize(std::uint64_t value) {
    std::size_t size = 1;
    for (; value >= 0x80; value >>= 7) {
        ++size;
    }
    return size;
}

// Runs of at most this many cells go into a literal run.
constexpr std::uint64_t kShortRun = 2;

}  // namespace

void EditStepBuilder::toRow(int row) {
    if (row == row_) {
        return;
    }
    if (row_ >= 0) {
        endRow();
    }
    row_ = row;
    firstWord_ = std::numeric_limits<int>::max();
    lastWord_ = -1;
}

void EditStepBuilder::addCellBits(int row, int word, std::uint64_t bits) {
    if (bits == 0) {
        return;
    }
    toRow(row);
    if (std::size_t(word) >= rowBits_.size()) {
        rowBits_.resize(std::max(std::size_t(word) + 1, rowBits_.size() * 2), 0);
    }
    rowBits_[std::size_t(word)] |= bits;
    firstWord_ = std::min(firstWord_, word);
    lastWord_ = std::max(lastWord_, word);
}

std::uint64_t* EditStepBuilder::rowBits(int row, int firstWord, int lastWord) {
    toRow(row);
    if (std::size_t(lastWord) >= rowBits_.size()) {
        rowBits_.resize(std::max(std::size_t(lastWord) + 1, rowBits_.size() * 2), 0);
    }
    firstWord_ = std::min(firstWord_, firstWord);
    lastWord_ = std::max(lastWord_, lastWord);
    return rowBits_.data();
}

void EditStepBuilder::add(int row, int column, int count, std::uint8_t before, std::uint8_t after) {
    for (int c = column, end = column + count; c < end;) {
        const int shift = c % 64;
        const int n = std::min(64 - shift, end - c);
        addCellBits(row, c / 64,
                    (n == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1) << shift);
        c += n;
    }
    addPairs(std::uint64_t(count), before, after);
}

// The pairs are runs of one before, each a varint of its length and the before, within chunks
// of one after: the after, the runs, and a zero. Short runs go together into a literal run:
// its length and the before 15, which no cell has, then the befores two a byte. A stroke of
// one value over even ground is a few runs a row; one over mixed ground half a byte a cell.
void EditStepBuilder::addPairs(std::uint64_t count, std::uint8_t before, std::uint8_t after) {
    if (count == 0) {
        return;
    }
    if (chunkOpen_ && after == chunkAfter_ && before == runBefore_) {
        runLength_ += count;
        return;
    }
    endRun();
    if (!chunkOpen_ || after != chunkAfter_) {
        flushLiteral();
        if (chunkOpen_) {
            what_.push_back(0);
        }
        what_.push_back(after);
        chunkOpen_ = true;
        chunkAfter_ = after;
    }
    runBefore_ = before;
    runLength_ = count;
}

void EditStepBuilder::endRun() {
    if (runLength_ == 0) {
        return;
    }
    if (runLength_ <= kShortRun) {
        if (literalSize_ + runLength_ > literal_.size()) {
            flushLiteral();
        }
        literal_[literalSize_++] = runBefore_;
        if (runLength_ == 2) {
            literal_[literalSize_++] = runBefore_;
        }
    } else {
        flushLiteral();
        AppendVarint(what_, runLength_ << 4 | runBefore_);
    }
    runLength_ = 0;
}

// A literal run of a cell or two costs more than plain runs.
void EditStepBuilder::flushLiteral() {
    if (literalSize_ == 0) {
        return;
    }
    static_assert(kShortRun == 2, "a literal run of one or two cells is written as plain runs");
    if (literalSize_ == 1) {
        what_.push_back(std::uint8_t(1 << 4 | literal_[0]));
    } else if (literalSize_ == 2 && literal_[0] == literal_[1]) {
        what_.push_back(std::uint8_t(2 << 4 | literal_[0]));
    } else if (literalSize_ == 2) {
        what_.push_back(std::uint8_t(1 << 4 | literal_[0]));
        what_.push_back(std::uint8_t(1 << 4 | literal_[1]));
    } else {
        AppendVarint(what_, std::uint64_t(literalSize_) << 4 | detail::kLiteralBefores);
        for (std::size_t i = 0; i < literalSize_; i += 2) {
            const std::uint8_t high = i + 1 < literalSize_ ? literal_[i + 1] : 0;
            what_.push_back(std::uint8_t(literal_[i] | high << 4));
        }
    }
    literalSize_ = 0;
}

// The row's changed columns go as intervals while they are few, as a bitmap of their span
// otherwise: an interval takes two bytes at least, so with as many intervals as the bitmap
// has bytes the bitmap is smaller, and only fewer are measured one by one.
void EditStepBuilder::endRow() {
    const std::uint64_t* bits = rowBits_.data();
    while (bits[firstWord_] == 0) {
        ++firstWord_;  // words handed out by rowBits that no change came to
    }
    while (bits[lastWord_] == 0) {
        --lastWord_;
    }
    int runs = 0;
    std::uint64_t carry = 0;
    for (int k = firstWord_; k <= lastWord_; ++k) {
        runs += bitrows::CountBits(bits[k] & ~(bits[k] << 1 | carry));
        carry = bits[k] >> 63;
    }
    const int start = firstWord_ * 64 + std::countr_zero(bits[firstWord_]);
    const int end = lastWord_ * 64 + 64 - std::countl_zero(bits[lastWord_]);
    const auto span = std::uint64_t(end - start);
    const std::size_t bitmapSize =
        VarintSize(span << 1 | 1) + VarintSize(std::uint64_t(start)) + (span + 7) / 8;
    bool asBitmap = std::size_t(runs) * 2 >= bitmapSize;
    if (runs == 1) {
        // One interval, as a brush's or a shape's row: its size is known without a walk.
        asBitmap = bitmapSize < VarintSize(2) + VarintSize(std::uint64_t(start)) +
                                    VarintSize(std::uint64_t(end - start - 1));
    } else if (!asBitmap) {
        std::size_t intervalsSize = VarintSize(std::uint64_t(runs) << 1);
        int previous = 0;
        bitrows::ForEachRun(bits, start, end - 1, [&](int column, int length) {
            intervalsSize += VarintSize(std::uint64_t(column - previous)) +
                             VarintSize(std::uint64_t(length - 1));
            previous = column + length;
        });
        asBitmap = bitmapSize < intervalsSize;
    }
    AppendVarint(where_, std::uint64_t(row_ - previousRow_));
    previousRow_ = row_;
    if (asBitmap) {
        AppendVarint(where_, span << 1 | 1);
        AppendVarint(where_, std::uint64_t(start));
        const std::size_t bytes = (span + 7) / 8;
        const std::size_t first = where_.size();
        where_.resize(first + bytes);
        const int shift = start % 64;
        for (std::size_t q = 0; q * 8 < bytes; ++q) {
            const std::size_t at = std::size_t(start / 64) + q;
            std::uint64_t word = bits[at] >> shift;
            if (shift != 0 && int(at) + 1 <= lastWord_) {
                word |= bits[at + 1] << (64 - shift);
            }
            if (span < (q + 1) * 64) {
                word &= (std::uint64_t(1) << (span - q * 64)) - 1;
            }
            std::memcpy(where_.data() + first + q * 8, &word,
                        std::min<std::size_t>(8, bytes - q * 8));
        }
    } else if (runs == 1) {
        AppendVarint(where_, 2);
        AppendVarint(where_, std::uint64_t(start));
        AppendVarint(where_, std::uint64_t(end - start - 1));
    } else {
        AppendVarint(where_, std::uint64_t(runs) << 1);
        int previous = 0;
        bitrows::ForEachRun(bits, start, end - 1, [&](int column, int length) {
            AppendVarint(where_, std::uint64_t(column - previous));
            AppendVarint(where_, std::uint64_t(length - 1));
            previous = column + length;
        });
    }
    left_ = top_ < 0 ? start : std::min(left_, start);
    right_ = std::max(right_, end - 1);
    top_ = top_ < 0 ? row_ : top_;
    bottom_ = row_;
    std::fill(rowBits_.begin() + firstWord_, rowBits_.begin() + lastWord_ + 1, 0);
}

void EditStepBuilder::finish() {
    if (row_ < 0) {
        return;
    }
    endRow();
    endRun();
    flushLiteral();
    what_.push_back(0);
}

EditStep::EditStep(std::uint64_t id, EditStepBuilder&& cells) : id_(id) {
    if (!cells.empty()) {
        cells.finish();
        bounds_ = QRect(QPoint(cells.left_, cells.top_), QPoint(cells.right_, cells.bottom_));
    }
    where_ = std::move(cells.where_);
    where_.shrink_to_fit();
    what_ = std::move(cells.what_);
    what_.shrink_to_fit();
}

void EditHistory::clear() {
    steps_.clear();
    applied_ = 0;
    bytes_ = 0;
    // States are never named twice, so a state saved before stays apart from every new one.
    baseState_ = nextId_++;
}

void EditHistory::swap(EditHistory& other) noexcept {
    steps_.swap(other.steps_);
    std::swap(applied_, other.applied_);
    std::swap(bytes_, other.bytes_);
    std::swap(limit_, other.limit_);
    std::swap(nextId_, other.nextId_);
    std::swap(baseState_, other.baseState_);
}

void EditHistory::add(EditStepBuilder&& cells) {
    while (steps_.size() > applied_) {
        bytes_ -= steps_.back().bytes();
        steps_.pop_back();
    }
    steps_.emplace_back(nextId_++, std::move(cells));
    bytes_ += steps_.back().bytes();
    ++applied_;
    keepWithinLimit();
}

const EditStep* EditHistory::toUndo() const {
    return applied_ > 0 ? &steps_[applied_ - 1] : nullptr;
}

const EditStep* EditHistory::toRedo() const {
    return applied_ < steps_.size() ? &steps_[applied_] : nullptr;
}

std::uint64_t EditHistory::currentState() const {
    return applied_ > 0 ? steps_[applied_ - 1].id() : baseState_;
}

void EditHistory::setLimit(std::size_t bytes) {
    limit_ = bytes;
    keepWithinLimit();
}

void EditHistory::keepWithinLimit() {
    while (bytes_ > limit_ && !steps_.empty()) {
        if (applied_ == 0) {
            // Everything is undone: the step furthest from the map as it is goes first.
            bytes_ -= steps_.back().bytes();
            steps_.pop_back();
            continue;
        }
        const EditStep& oldest = steps_.front();
        bytes_ -= oldest.bytes();
        baseState_ = oldest.id();
        --applied_;
        steps_.pop_front();
    }
}

}  // namespace tessvale
