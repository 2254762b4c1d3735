#include "FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "Cancellation.h"
#include "FileCallSeam.h"
#include "PosixFile.h"

namespace tessvale {
namespace {

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void RaiseInOutError(int errorNumber, const std::string& path) {
    switch (errorNumber) {
        case ENOENT:
            throw EInOutError(IsFolder(FolderOf(path)) ? "File not found" : "Invalid filename",
                              errorNumber);
        case ENOTDIR:
            throw EInOutError("Invalid filename", errorNumber);
        case EMFILE:
        case ENFILE:
            throw EInOutError("Too many open files", errorNumber);
        case EACCES:
        case EPERM:
        case EROFS:
            throw EInOutError("File access denied", errorNumber);
        case ENOSPC:
        case EDQUOT:
            throw EInOutError("Disk full", errorNumber);
        default: {
            char message[32];
            std::snprintf(message, sizeof message, "I/O error %d", errorNumber);
            throw EInOutError(message, errorNumber);
        }
    }
}

FileReader::FileReader(const std::string& path) : path_(path) {
    // Non-blocking only for the open itself, so that a FIFO without a writer cannot hang us.
    ScopedDescriptor file(RetryOpen(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        // A socket, or a device with nothing behind it, cannot be opened at all.
        RaiseInOutError(errno == ENXIO ? EACCES : errno, path);
    }
    // A FIFO or a device could keep a read waiting for ever; only regular files are maps.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        RaiseInOutError(errno, path);
    }
    if (!S_ISREG(info.st_mode)) {
        RaiseInOutError(S_ISDIR(info.st_mode) ? EISDIR : EACCES, path);
    }
    ClearNonBlocking(file.get());
    size_ = std::uint64_t(info.st_size);
    fd_ = file.release();
}

FileReader::~FileReader() {
    ::close(fd_);
}

std::size_t FileReader::read(void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    ThrowIfCancelled();
    while (done < size) {
        const ssize_t got =
            HookedFileCall("read", [&] { return ::read(fd_, bytes + done, size - done); });
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            RaiseInOutError(errno, path_);
        }
        if (got == 0) {
            break;
        }
        done += std::size_t(got);
    }
    return done;
}

}  // namespace tessvale
