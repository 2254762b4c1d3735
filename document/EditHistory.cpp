#include "EditHistory.h"

#include <utility>

namespace tessvale {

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
