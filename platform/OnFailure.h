#pragma once

#include <exception>
#include <utility>

namespace tessvale {

// Runs an undo step when the scope is left by an exception, and not otherwise: a handler
// that fails half-way puts back what it had changed and lets the error go on to the
// application's error box.
template <class Undo>
class OnFailure {
public:
    explicit OnFailure(Undo undo) : undo_(std::move(undo)) {}
    ~OnFailure() {
        if (std::uncaught_exceptions() > exceptionsAtStart_) {
            undo_();
        }
    }
    OnFailure(const OnFailure&) = delete;
    OnFailure& operator=(const OnFailure&) = delete;

private:
    Undo undo_;
    int exceptionsAtStart_ = std::uncaught_exceptions();
};

}  // namespace tessvale
