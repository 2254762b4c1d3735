#pragma once

// A whole run of tessvale-export: the maps listed, their outputs planned, the jobs started,
// and every result printed in the input order, so that two runs over the same maps print
// the same lines whatever the number of jobs.

#include <atomic>
#include <cstdio>

#include "ExportOptions.h"

namespace tessvale {

struct Console {
    std::FILE* out = stdout;  // --info lines
    std::FILE* err = stderr;  // errors, the progress bar and the summary
    bool progress = false;    // err is a terminal: draw the progress bar on it
    // Set (by a signal handler, say) to stop: the jobs start no other map. The maps they are on
    // are dropped where the cancellation of Cancellation.h is asked for too, and finished
    // otherwise; either way no temporary file is left.
    const std::atomic<bool>* stop = nullptr;
    bool escapes = false;  // the terminal takes ANSI escape sequences (TERM is not dumb)
};

// The exit status for a run that was stopped: that of a program ended by Ctrl+C. The program
// itself then ends by the signal (Signals.h).
constexpr int kInterruptedStatus = 130;

// The exit status: 0 when every map succeeded (or was skipped), 1 when any failed (with
// --check, also when any map's findings fail it),
// kInterruptedStatus when the run was stopped first. Every line for people goes through
// ShownText; JSON lines go out as they are.
int RunExport(const ExportOptions& options, const Console& console);

}  // namespace tessvale
