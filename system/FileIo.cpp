#include "FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace tessvale {
namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Follows symbolic links to the file they name, also when that file does not exist yet.
std::string ResolveLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::string link(std::size_t(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0) {
            return path;
        }
        link.resize(std::size_t(length));
        path = link.starts_with('/') ? link : FolderOf(path) + "/" + link;
    }
    RaiseInOutError(ELOOP, path);
}

int RetryOpen(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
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
    fd_ = RetryOpen(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        RaiseInOutError(errno, path);
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
}

FileReader::~FileReader() {
    ::close(fd_);
}

std::size_t FileReader::read(void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd_, bytes + done, size - done);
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

AtomicFileWriter::AtomicFileWriter(const std::string& path, Durability durability)
    : target_(ResolveLinks(path)), durability_(durability) {
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            RaiseInOutError(EISDIR, target_);
        }
        if (!S_ISREG(existing.st_mode)) {
            RaiseInOutError(EACCES, target_);
        }
        // The rename would replace even a file we may not write, so ask the system first.
        const int probe = RetryOpen(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (probe < 0) {
            RaiseInOutError(errno, target_);
        }
        ::close(probe);
    }

    const std::string prefix = FolderOf(target_) + "/." + BaseNameOf(target_) + ".";
    std::random_device entropy;
    for (int attempt = 0; fd_ < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x.tmp", unsigned(entropy()));
        temporary_ = prefix + suffix;
        fd_ =
            RetryOpen(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
            const int error = errno;
            temporary_.clear();
            RaiseInOutError(error, target_);
        }
    }
    if (exists) {
        // Owner first: changing it may clear the set-id bits that fchmod then restores.
        if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
            // Only a privileged user can give a file away; keeping our own ownership is fine.
        }
        if (::fchmod(fd_, existing.st_mode & 07777) != 0) {
            const int error = errno;
            discard();
            RaiseInOutError(error, target_);
        }
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) {
        discard();
    }
}

void AtomicFileWriter::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void AtomicFileWriter::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            RaiseInOutError(errno, target_);
        }
        if (written == 0) {
            throw EInOutError("Disk full", 0);
        }
        bytes += written;
        size -= std::size_t(written);
    }
}

void AtomicFileWriter::commit() {
    const bool flush = durability_ == Durability::Flushed;
    if (flush && ::fsync(fd_) != 0) {
        RaiseInOutError(errno, target_);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        RaiseInOutError(errno, target_);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        RaiseInOutError(errno, target_);
    }
    temporary_.clear();
    committed_ = true;
    if (!flush) {
        return;
    }
    // Make the rename itself durable; the file is already complete either way.
    const int folder = RetryOpen(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

}  // namespace tessvale
