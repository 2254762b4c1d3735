#pragma once

// Ctrl+C, kill and a closed terminal (SIGINT, SIGTERM, SIGHUP). The first asks the run to
// stop: the loops drop the pictures they are making, which leaves nothing behind, and the
// jobs start no other map. A second one ends the program at once. Once the run has cleaned
// up, the program ends by the signal itself, as a filter does, so that a shell loop around it
// sees it killed and stops too.

#include <atomic>

namespace tessvale {

// stop is set as well as the cancellation of Cancellation.h.
void StopOnSignals(std::atomic<bool>& stop);

// The signal that stopped the run, or 0.
int StopSignal();

// Ends the program by signal with its default action.
[[noreturn]] void DieOfSignal(int signal);

}  // namespace tessvale
