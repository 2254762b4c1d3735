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

}  // namespace

// Chunks of fewer equal pairs go into the literal chunk around them, which costs less.
constexpr std::uint64_t kShortestRepeat = 5;
// A literal chunk waiting to be written holds at most this many pairs.
constexpr std::size_t kLongestLiteral = 4096;

void EditStepBuilder::add(int row, int column, int count, std::uint8_t before, std::uint8_t after) {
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
    const auto pair = std::uint8_t((before & 15) | (after & 15) << 4);
    if (repeatCount_ > 0 && pair == repeatPair_) {
        repeatCount_ += std::uint64_t(count);
        return;
    }
    flushRepeat();
    repeatPair_ = pair;
    repeatCount_ = std::uint64_t(count);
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

void EditStepBuilder::flushRepeat() {
    if (repeatCount_ == 0) {
        return;
    }
    if (repeatCount_ >= kShortestRepeat) {
        flushLiteral();
        AppendVarint(what_, repeatCount_ << 1 | detail::kRepeat);
        what_.push_back(repeatPair_);
    } else {
        // A literal chunk keeps one after for all its befores.
        if (!literal_.empty() && literal_.back() >> 4 != repeatPair_ >> 4) {
            flushLiteral();
        }
        literal_.insert(literal_.end(), repeatCount_, repeatPair_);
        if (literal_.size() >= kLongestLiteral) {
            flushLiteral();
        }
    }
    repeatCount_ = 0;
}

// The befores of a literal chunk are written two a byte, after the one after they share:
// a stroke of one value makes long chunks of them.
void EditStepBuilder::flushLiteral() {
    if (literal_.empty()) {
        return;
    }
    AppendVarint(what_, std::uint64_t(literal_.size()) << 1 | detail::kLiteralBefores);
    what_.push_back(literal_.front() >> 4);
    for (std::size_t i = 0; i < literal_.size(); i += 2) {
        const std::uint8_t high = i + 1 < literal_.size() ? literal_[i + 1] & 15 : 0;
        what_.push_back(std::uint8_t((literal_[i] & 15) | high << 4));
    }
    literal_.clear();
}

void EditStepBuilder::finish() {
    if (first_) {
        return;
    }
    endInterval();
    endRow();
    flushRepeat();
    flushLiteral();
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
