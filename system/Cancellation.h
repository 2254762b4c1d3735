#pragma once

// A stop asked for from outside the work (Ctrl+C in the exporter): the long loops, reading
// cells, drawing rows and writing files, look at it between blocks and leave by raising
// ECancelled, so that whatever they were making is dropped as on any other error.

#include <stdexcept>

namespace tessvale {

struct ECancelled : std::runtime_error {
    ECancelled() : std::runtime_error("Stopped") {}
};

// Safe to call from a signal handler.
void RequestCancel() noexcept;
bool CancelRequested() noexcept;
// For tests, which ask for a stop and then go on.
void ClearCancelForTesting() noexcept;

inline void ThrowIfCancelled() {
    if (CancelRequested()) {
        throw ECancelled();
    }
}

}  // namespace tessvale
