#pragma once

#include <stdexcept>
#include <string>

namespace tessvale {

// A file operation failed. what() is the message the user sees ("File not found", ...);
// errorCode is the system's errno, or 0 where the failure has none (a short write).
struct EInOutError : std::runtime_error {
    EInOutError(const std::string& message, int code)
        : std::runtime_error(message), errorCode(code) {}
    int errorCode;
};

// A size or index outside what the map can hold: a negative dimension, say.
struct ERangeError : std::runtime_error {
    ERangeError() : std::runtime_error("Range check error") {}
};

// Not enough memory for what was asked: a grid or a picture larger than the machine can hold.
struct EOutOfMemory : std::runtime_error {
    EOutOfMemory() : std::runtime_error("Out of memory") {}
};

}  // namespace tessvale
