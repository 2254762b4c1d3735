#include "Signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "Cancellation.h"

namespace tessvale {
namespace {

std::atomic<bool>* stopFlag = nullptr;
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void requestStop(int signal) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
    // The run's flag first: a map dropped by the cancellation is then never taken as done.
    if (stopFlag != nullptr) {
        stopFlag->store(true);
    }
    RequestCancel();
}

}  // namespace

void StopOnSignals(std::atomic<bool>& stop) {
    stopFlag = &stop;
    struct sigaction action {};
    action.sa_handler = requestStop;
    // The second signal meets the default action.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

int StopSignal() {
    return stopSignal.load();
}

void DieOfSignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // A signal whose default is ignored by a parent's mask cannot end us: the status says it.
    ::_exit(128 + signal);
}

}  // namespace tessvale
