#pragma once

#include <functional>

namespace tessvale {

// Shows the busy pointer for as long as it lives, and restores the pointer when it goes,
// however the scope is left. Nested uses show it once and restore it once.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // Runs once the busy pointer is up, at the start of every outermost busy scope: lets a
    // test look at the pointer while the work is under way.
    static void SetStartedHookForTesting(std::function<void()> hook);
};

}  // namespace tessvale
