/*
 * One process-wide flag that RequestCancel sets and CancelRequested reads with relaxed atomics,
 * asserted lock-free so that a signal handler may set it.
 */
#include "Cancellation.h"

#include <atomic>

namespace tessvale {
namespace {

std::atomic<bool> cancelled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

void RequestCancel() noexcept {
    cancelled.store(true, std::memory_order_relaxed);
}

bool CancelRequested() noexcept {
    return cancelled.load(std::memory_order_relaxed);
}

void ClearCancelForTesting() noexcept {
    cancelled.store(false, std::memory_order_relaxed);
}

}  // namespace tessvale
