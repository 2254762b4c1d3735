#pragma once

// Standard output checked as GNU tools check it: a write that failed anywhere (a full disk,
// a closed pipe or descriptor) is reported once, at the end, and changes the exit status.
// A buffered stream forgets why a write failed once it has been flushed, so the reason is
// kept as it happens.

#include <cstdio>
#include <string>

namespace tessvale {

// Writes text to stream; a failure on standard output is kept for FinishStandardOutput.
void WriteOutput(std::FILE* stream, const std::string& text);
// fflush, the same way.
void FlushOutput(std::FILE* stream);

// Flushes and closes standard output. Returns "" or the message for the first failed write:
// "write error: No space left on device". A closed standard output that was never written
// to is no error.
std::string FinishStandardOutput();

}  // namespace tessvale
