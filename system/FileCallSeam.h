#pragma once

// A seam for tests of the file writer and the reader. Before each call it makes to the file
// system, the writer asks the hook, if one is set, which may stop the process there (to see
// what a crash at that point leaves) or have the call fail with an error number of its choice
// (to see what the user is told); the reader asks before each read, so that a test can also
// change the file under it there. Programs never set it.

#include <cerrno>
#include <functional>
#include <string_view>

namespace tessvale {

// Given the call's name ("open", "write", "rename", ...); returns 0 to let the call run, or
// the errno it is to fail with instead.
using FileCallHook = std::function<int(std::string_view call)>;

// An empty hook removes it.
void SetFileCallHookForTesting(FileCallHook hook);

// For the writer: what the hook says about the call it is about to make; 0 without a hook.
int HookedFileCallError(std::string_view call);

// Runs call() unless the hook fails it, in which case errno is set and -1 returned, as the
// system call would.
template <class Call>
auto HookedFileCall(std::string_view name, Call call) -> decltype(call()) {
    if (const int error = HookedFileCallError(name)) {
        errno = error;
        return -1;
    }
    return call();
}

}  // namespace tessvale
