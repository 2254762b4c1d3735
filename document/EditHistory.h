#pragma once

// The undo history: one step a stroke, oldest first, with the number of them applied. A new
// step drops those undone. Its size is capped: the oldest steps go first.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "EditStep.h"

namespace tessvale {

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

}  // namespace tessvale
