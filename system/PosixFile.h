#pragma once

// Small POSIX pieces that the file reader and writer share.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace tessvale {

// The folder part of a path ("." when it has none) and the name after its last "/".
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

// open(2), tried again when a signal interrupts it.
int RetryOpen(const char* path, int flags, mode_t mode = 0);

// Opens path without waiting (for a FIFO's other end, say); once the caller has checked what
// it opened, ClearNonBlocking makes reads and writes wait as usual.
void ClearNonBlocking(int fd);

// Writes every byte to fd, or raises the error that the user sees for path ("Disk full"
// when the system takes none of them).
void WriteAll(int fd, const void* data, std::size_t size, const std::string& path);

// Closes fd when it goes, on every path.
class ScopedDescriptor {
public:
    explicit ScopedDescriptor(int fd) : fd_(fd) {}
    ~ScopedDescriptor();
    ScopedDescriptor(const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;

    int get() const { return fd_; }
    // Hands the descriptor over to the caller, who closes it from now on.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now and reports a failure (a delayed write error, say) as errno; -1 then.
    int close();

private:
    int fd_;
};

}  // namespace tessvale
