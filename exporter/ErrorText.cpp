#include "ErrorText.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "Errors.h"
#include "FileIo.h"

namespace tessvale {
namespace {

// The editor's texts that already are the plain meaning of their errno: a reason after them
// would only repeat them.
bool SaysItAll(int errorNumber, const std::string& message) {
    switch (errorNumber) {
        case ENOENT:
            return message == "File not found";
        case EACCES:
            return message == "File access denied";
        case ENOSPC:
            return message == "Disk full";
        case EMFILE:
        case ENFILE:
            return message == "Too many open files";
        default:
            return false;
    }
}

std::string WithReason(const EInOutError& error, const char* reason) {
    if (reason != nullptr) {
        return std::string(error.what()) + " (" + reason + ")";
    }
    if (error.errorCode == 0 || SaysItAll(error.errorCode, error.what())) {
        return error.what();
    }
    // The English text whatever the locale, as the editor's own texts are.
    const char* description = ::strerrordesc_np(error.errorCode);
    if (description == nullptr) {
        return error.what();
    }
    return std::string(error.what()) + " (" + description + ")";
}

// The reader refuses FIFOs, sockets and devices as it refuses a file it may not read.
bool IsSpecialFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

}  // namespace

std::string MapErrorText(const std::exception& error, const std::string& path) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return EOutOfMemory().what();
    }
    if (const auto* inOut = dynamic_cast<const EInOutError*>(&error)) {
        const bool special = inOut->errorCode == EACCES && IsSpecialFile(path);
        return WithReason(*inOut, special ? "not a regular file" : nullptr);
    }
    return error.what();
}

std::string PictureErrorText(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return EOutOfMemory().what();
    }
    if (const auto* inOut = dynamic_cast<const EInOutError*>(&error)) {
        return WithReason(*inOut, nullptr);
    }
    return error.what();
}

std::string InOutErrorText(int errorNumber, const std::string& path) {
    try {
        RaiseInOutError(errorNumber, path);
    } catch (const EInOutError& error) {
        return WithReason(error, nullptr);
    }
}

}  // namespace tessvale
