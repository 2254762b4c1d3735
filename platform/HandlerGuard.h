#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace tessvale {

// Shows the exception in flight in the application's error box. Never throws.
void ReportCurrentException() noexcept;

// Wraps an event handler so that nothing it throws crosses Qt's event loop: every error
// goes to the application's one error box and the program carries on.
template <class Handler>
auto Guarded(Handler handler) {
    return [handler = std::move(handler)](auto&&... args) {
        try {
            // A handler may leave out the signal's arguments, as Qt lets slots do.
            if constexpr (std::is_invocable_v<Handler&, decltype(args)...>) {
                handler(std::forward<decltype(args)>(args)...);
            } else {
                handler();
            }
        } catch (...) {
            ReportCurrentException();
        }
    };
}

}  // namespace tessvale
