#pragma once

// Runs a piece of a test in a child process of its own, for what only a separate process
// shows: a crash at a chosen point, or a process id that is gone once the child has ended.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

namespace tessvale::testing {

struct ChildEnd {
    pid_t pid = -1;
    int status = 0;  // as waitpid gives it

    bool succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    bool killed() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
};

// Runs body in a child and waits for it; the child exits 0 when body returns true, 1 when it
// returns false and 2 when it throws. The child's id is gone once this returns.
template <class Body>
ChildEnd RunInChild(Body body) {
    ChildEnd end;
    end.pid = ::fork();
    if (end.pid == 0) {
        int code = 2;
        try {
            code = body() ? 0 : 1;
        } catch (...) {
        }
        std::_Exit(code);
    }
    while (::waitpid(end.pid, &end.status, 0) < 0) {
    }
    return end;
}

}  // namespace tessvale::testing
