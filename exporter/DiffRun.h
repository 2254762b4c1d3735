#pragma once

// A --diff run: two maps, or the maps of two folders pair by pair, compared on as many jobs as
// asked, and every pair's lines printed in the order of the pairs.

#include "ExportOptions.h"
#include "ExportRun.h"

namespace tessvale {

// The exit status, as cmp and diff give it: 0 when every pair is the same, 1 when any differs
// or a map is on one side only, 2 when a map or folder could not be read or a picture not
// written; kInterruptedStatus when the run was stopped first.
int RunDiff(const ExportOptions& options, const Console& console);

}  // namespace tessvale
