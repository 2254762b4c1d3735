/*
 * Holds one hook in a function-local static; without a hook, every call is told 0 and runs.
 */
#include "FileCallSeam.h"

#include <utility>

namespace tessvale {
namespace {

FileCallHook& Hook() {
    static FileCallHook hook;
    return hook;
}

}  // namespace

void SetFileCallHookForTesting(FileCallHook hook) {
    Hook() = std::move(hook);
}

int HookedFileCallError(std::string_view call) {
    const FileCallHook& hook = Hook();
    return hook ? hook(call) : 0;
}

}  // namespace tessvale
