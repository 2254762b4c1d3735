/*
 * Thin helpers over POSIX calls: the open and write loops try again when a signal interrupts them,
 * write failures become the user's messages through RaiseInOutError, and ScopedDescriptor closes a
 * descriptor once.
 */
#include "PosixFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "FileIo.h"

namespace tessvale {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // A path such as "/map" gives "/" rather than an empty folder.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int RetryOpen(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void ClearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    // Flags that cannot be read leave the descriptor as it was.
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
}

void WriteAll(int fd, const void* data, std::size_t size, const std::string& path) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            RaiseInOutError(errno, path);
        }
        // A write that takes nothing would loop for ever, so it is reported as a full disk with no
        // errno.
        if (written == 0) {
            throw EInOutError("Disk full", 0);
        }
        bytes += written;
        size -= std::size_t(written);
    }
}

ScopedDescriptor::~ScopedDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int ScopedDescriptor::close() {
    const int fd = fd_;
    // Cleared first, so the destructor never closes the number again, whatever close returns.
    fd_ = -1;
    // Linux frees the descriptor even when close says EINTR; trying again could close another.
    return ::close(fd) != 0 && errno != EINTR ? -1 : 0;
}

}  // namespace tessvale
