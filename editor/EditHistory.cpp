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

}  // namespace

EditStep::EditStep(std::uint64_t id, const std::vector<CellChange>& changes, int width) : id_(id) {
    flags_.assign((changes.size() + 1) / 2, 0);
    const auto columns = std::uint64_t(width);
    std::uint64_t next = 0;
    int left = width, right = -1, top = -1, bottom = -1;
    for (std::size_t i = 0; i < changes.size();) {
        // A run: consecutive indices within one picture row.
        const std::uint64_t start = changes[i].index;
        std::size_t j = i + 1;
        while (j < changes.size() && changes[j].index == changes[j - 1].index + 1 &&
               changes[j].index % columns != 0) {
            ++j;
        }
        AppendVarint(runs_, start - next);
        AppendVarint(runs_, j - i);
        next = start + (j - i);

        const int row = int(start / columns);
        const int column = int(start % columns);
        left = std::min(left, column);
        right = std::max(right, column + int(j - i) - 1);
        top = top < 0 ? row : top;
        bottom = row;
        for (; i < j; ++i) {
            const auto nibble = std::uint8_t((changes[i].before & 3) | (changes[i].after & 3) << 2);
            flags_[i / 2] |= std::uint8_t(nibble << (i % 2 * 4));
        }
    }
    runs_.shrink_to_fit();
    if (right >= 0) {
        bounds_ = QRect(QPoint(left, top), QPoint(right, bottom));
    }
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
    while (steps_.size() > applied_) {
        bytes_ -= steps_.back().bytes();
        steps_.pop_back();
    }
    steps_.emplace_back(nextId_++, changes, width);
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
