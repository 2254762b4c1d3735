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

void EditStepBuilder::add(std::uint64_t index, std::uint8_t before, std::uint8_t after) {
    // A run is consecutive indices within one picture row.
    if (first_ || index != next_ || index % width_ == 0) {
        if (!first_) {
            endRun();
        }
        runStart_ = index;
        first_ = false;
    }
    run_.push_back(std::uint8_t((before & 3) | (after & 3) << 2));
    next_ = index + 1;
}

void EditStepBuilder::endRun() {
    const std::uint64_t length = run_.size();
    const int row = int(runStart_ / width_), column = int(runStart_ % width_);
    left_ = top_ < 0 ? column : std::min(left_, column);
    right_ = std::max(right_, column + int(length) - 1);
    top_ = top_ < 0 ? row : top_;
    bottom_ = row;

    std::size_t repeatsSize = 0;
    for (std::size_t i = 0, j; i < run_.size(); i = j) {
        for (j = i + 1; j < run_.size() && run_[j] == run_[i]; ++j) {
        }
        repeatsSize += VarintSize(std::uint64_t(j - i) << 4);
    }
    const bool repeats = repeatsSize < (length + 1) / 2;
    AppendVarint(data_, runStart_ - previousEnd_);
    AppendVarint(data_, length << 1 | (repeats ? 1 : 0));
    if (repeats) {
        for (std::size_t i = 0, j; i < run_.size(); i = j) {
            for (j = i + 1; j < run_.size() && run_[j] == run_[i]; ++j) {
            }
            AppendVarint(data_, std::uint64_t(j - i) << 4 | run_[i]);
        }
    } else {
        for (std::size_t i = 0; i < run_.size(); i += 2) {
            data_.push_back(std::uint8_t(run_[i] | (i + 1 < run_.size() ? run_[i + 1] << 4 : 0)));
        }
    }
    previousEnd_ = runStart_ + length;
    run_.clear();
}

EditStep::EditStep(std::uint64_t id, EditStepBuilder&& cells) : id_(id) {
    if (!cells.first_) {
        cells.endRun();
        bounds_ = QRect(QPoint(cells.left_, cells.top_), QPoint(cells.right_, cells.bottom_));
    }
    data_ = std::move(cells.data_);
    data_.shrink_to_fit();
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

void EditHistory::add(const std::vector<CellChange>& changes, int width) {
    EditStepBuilder cells(width);
    for (const CellChange& change : changes) {
        cells.add(change.index, change.before, change.after);
    }
    add(std::move(cells));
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
