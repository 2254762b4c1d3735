/*
 * Remembers the first failed write or flush on stdout in failed and firstError. Failures on other
 * streams are not kept. FinishStandardOutput then flushes and closes stdout and adds any failure
 * that shows only at that point.
 */
#include "StandardOutput.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstring>

namespace tessvale {
namespace {

int firstError = 0;
bool failed = false;

void note(std::FILE* stream, bool ok) {
    // Only the first failure's errno is kept.
    if (stream == stdout && !ok && !failed) {
        failed = true;
        firstError = errno;
    }
}

}  // namespace

void WriteOutput(std::FILE* stream, const std::string& text) {
    note(stream, std::fwrite(text.data(), 1, text.size(), stream) == text.size());
}

void FlushOutput(std::FILE* stream) {
    note(stream, std::fflush(stream) == 0);
}

std::string FinishStandardOutput() {
    const bool pending = __fpending(stdout) > 0;
    FlushOutput(stdout);
    const bool earlier = std::ferror(stdout) != 0;
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    // A failed close counts unless stdout was already closed (EBADF) with nothing waiting to be
    // written.
    if (!failed && !closed && (pending || errno != EBADF)) {
        failed = true;
        firstError = errno;
    }
    // The stream's error flag catches a failure not seen through WriteOutput or FlushOutput. Its
    // reason is lost, so EIO is reported.
    if (!failed && earlier) {
        failed = true;
        firstError = EIO;
    }
    if (!failed) {
        return {};
    }
    // The English text whatever the locale, as the program's other messages are.
    const char* reason = firstError != 0 ? ::strerrordesc_np(firstError) : nullptr;
    return reason != nullptr ? std::string("write error: ") + reason : "write error";
}

}  // namespace tessvale
