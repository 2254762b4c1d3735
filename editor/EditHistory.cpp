#include "EditHistory.h"

#include <algorithm>
#include <utility>

namespace tessvale {
namespace {

void AppendVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(std::uint8_t(value | 0x80));
        value >>= 7;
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

void EditStepBuilder::addElsewhere(int row, int column, int count, std::uint8_t before,
                                   std::uint8_t after) {
    if (first_ || row != row_) {
        if (!first_) {
            endInterval();
            endRow();
        }
        row_ = row;
        intervalStart_ = column;
        first_ = false;
    } else if (column != next_) {
        endInterval();
        intervalStart_ = column;
    }
    next_ = column + count;
    addRun(std::uint64_t(count), before, after);
}

// The pairs are runs of one before, each a varint of its length and the before, within chunks
// of one after: the after, the runs, and a zero. Short runs go together into a literal run:
// its length and the before 15, which no cell has, then the befores two a byte. A stroke of
// one value over even ground is a few runs a row; one over mixed ground half a byte a cell.
void EditStepBuilder::addRun(std::uint64_t count, std::uint8_t before, std::uint8_t after) {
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
        for (std::uint64_t i = 0; i < runLength_; ++i) {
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
    if (literalSize_ <= kShortRun) {
        for (std::size_t i = 0; i < literalSize_;) {
            std::size_t j = i + 1;
            while (j < literalSize_ && literal_[j] == literal_[i]) {
                ++j;
            }
            AppendVarint(what_, std::uint64_t(j - i) << 4 | literal_[i]);
            i = j;
        }
    } else {
        AppendVarint(what_, std::uint64_t(literalSize_) << 4 | detail::kLiteralBefores);
        for (std::size_t i = 0; i < literalSize_; i += 2) {
            const std::uint8_t high = i + 1 < literalSize_ ? literal_[i + 1] : 0;
            what_.push_back(std::uint8_t(literal_[i] | high << 4));
        }
    }
    literalSize_ = 0;
}

void EditStepBuilder::endInterval() {
    const int column = intervalStart_;
    const int length = next_ - intervalStart_;
    rowIntervals_.emplace_back(column, length);
    left_ = top_ < 0 ? column : std::min(left_, column);
    right_ = std::max(right_, column + length - 1);
    top_ = top_ < 0 ? row_ : top_;
    bottom_ = row_;
}

void EditStepBuilder::endRow() {
    AppendVarint(where_, std::uint64_t(row_ - previousRow_));
    previousRow_ = row_;
    std::size_t intervalsSize = VarintSize(rowIntervals_.size() << 1);
    int end = 0;
    for (const auto& [column, length] : rowIntervals_) {
        intervalsSize +=
            VarintSize(std::uint64_t(column - end)) + VarintSize(std::uint64_t(length - 1));
        end = column + length;
    }
    const int start = rowIntervals_.front().first;
    const auto span = std::uint64_t(end - start);
    const std::size_t bitmapSize =
        VarintSize(span << 1 | 1) + VarintSize(std::uint64_t(start)) + (span + 7) / 8;
    if (bitmapSize < intervalsSize) {
        AppendVarint(where_, span << 1 | 1);
        AppendVarint(where_, std::uint64_t(start));
        const std::size_t first = where_.size();
        where_.resize(first + (span + 7) / 8, 0);
        for (const auto& [column, length] : rowIntervals_) {
            for (int i = column - start; i < column - start + length; ++i) {
                where_[first + std::size_t(i / 8)] |= std::uint8_t(1 << (i % 8));
            }
        }
    } else {
        AppendVarint(where_, rowIntervals_.size() << 1);
        end = 0;
        for (const auto& [column, length] : rowIntervals_) {
            AppendVarint(where_, std::uint64_t(column - end));
            AppendVarint(where_, std::uint64_t(length - 1));
            end = column + length;
        }
    }
    rowIntervals_.clear();
}

void EditStepBuilder::finish() {
    if (first_) {
        return;
    }
    endInterval();
    endRow();
    endRun();
    flushLiteral();
    what_.push_back(0);
}

EditStep::EditStep(std::uint64_t id, EditStepBuilder&& cells) : id_(id) {
    if (!cells.first_) {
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
