#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "FileIo.h"
#include "PosixFile.h"

namespace tessvale {
namespace {

bool unnamedFilesAllowed = true;

// A temporary name is "." + the target's name + ".XXXXXXXX.tmp": 14 bytes more.
constexpr std::size_t kTemporaryNameExtra = 14;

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

bool IsPermissionError(int error) {
    return error == EACCES || error == EPERM;
}

// How a kernel or a file system without O_TMPFILE answers it.
bool LacksUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Root passes every permission check; a file with no write bit is read-only all the same.
void CheckReplaceable(const std::string& target, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
        RaiseInOutError(EISDIR, target);
    }
    if (!S_ISREG(info.st_mode) || (info.st_mode & 0222) == 0) {
        RaiseInOutError(EACCES, target);
    }
}

// The start of every temporary name for target. A long target name is cut short, at a
// character's first byte, so that the whole stays within the folder's limit for names.
std::string TemporaryPrefix(const std::string& target) {
    const std::string folder = FolderOf(target);
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t maxName = limit > 0 ? std::size_t(limit) : NAME_MAX;
    const std::size_t room = maxName > kTemporaryNameExtra ? maxName - kTemporaryNameExtra : 0;
    std::string name = BaseNameOf(target);
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    return folder + "/." + name + ".";
}

// Calls create with fresh temporary names until one is free. Returns 0 and the name taken,
// or the error that stopped it.
int TakeFreshName(const std::string& target, const std::function<bool(const char*)>& create,
                  std::string& name) {
    const std::string prefix = TemporaryPrefix(target);
    std::random_device entropy;
    for (int attempt = 0;; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x.tmp", unsigned(entropy()));
        name = prefix + suffix;
        if (create(name.c_str())) {
            return 0;
        }
        if (errno != EEXIST || attempt >= 100) {
            name.clear();
            return errno;
        }
    }
}

// Opens target to be written over in place, as the regular, writable file it was found to
// be. Nothing of it changes before the first write; the commit cuts it to its new length.
int OpenInPlace(const std::string& target) {
    ScopedDescriptor file(
        RetryOpen(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (file.get() < 0) {
        RaiseInOutError(errno, target);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        RaiseInOutError(errno, target);
    }
    CheckReplaceable(target, info);
    ClearNonBlocking(file.get());
    return file.release();
}

// Ends a file written in place at length, flushed as asked.
void FinishInPlace(int fd, std::uint64_t length, bool flush, const std::string& target) {
    if (::ftruncate(fd, off_t(length)) != 0 || (flush && ::fsync(fd) != 0)) {
        RaiseInOutError(errno, target);
    }
}

// Gives target the bytes of the file at source, in place.
void CopyInPlace(const std::string& source, const std::string& target, bool flush) {
    ScopedDescriptor in(RetryOpen(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (in.get() < 0) {
        RaiseInOutError(errno, target);
    }
    ScopedDescriptor out(OpenInPlace(target));
    std::vector<char> block(std::size_t(1) << 20);
    std::uint64_t copied = 0;
    for (;;) {
        const ssize_t got = ::read(in.get(), block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            RaiseInOutError(errno, target);
        }
        if (got == 0) {
            break;
        }
        WriteAll(out.get(), block.data(), std::size_t(got), target);
        copied += std::uint64_t(got);
    }
    FinishInPlace(out.get(), copied, flush, target);
    if (out.close() != 0) {
        RaiseInOutError(errno, target);
    }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path, Durability durability, Links links)
    : target_(links == Links::Follow ? ResolveLinks(path) : path), durability_(durability) {
    struct stat existing {};
    replacing_ = ::lstat(target_.c_str(), &existing) == 0;
    if (replacing_ && S_ISLNK(existing.st_mode)) {
        // Only where links are replaced, not followed: the new file takes the link's name.
        replacing_ = false;
    }
    if (replacing_) {
        CheckReplaceable(target_, existing);
        // The rename would replace even a file we may not write, so ask the system first.
        const int probe = RetryOpen(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (probe < 0) {
            RaiseInOutError(errno, target_);
        }
        ::close(probe);
        owner_ = existing.st_uid;
        group_ = existing.st_gid;
        mode_ = existing.st_mode & 07777;
    }

    const int error = openTemporary();
    if (error == 0) {
        return;
    }
    if (!IsPermissionError(error) || !replacing_) {
        RaiseInOutError(error, target_);
    }
    // The folder takes no new files, but the file itself may be written: write it in place.
    fd_ = OpenInPlace(target_);
    kind_ = Kind::InPlace;
}

// Returns 0 with fd_ open, or the error that kept the file from being made. A file that
// replaces another starts private and takes the old one's mode at the commit; a new one
// gets what any new file gets here.
int AtomicFileWriter::openTemporary() {
    const mode_t mode = replacing_ ? 0600 : 0666;
    // The name is given through /proc, so without it there is no way to name the file.
    if (unnamedFilesAllowed && ::access("/proc/self/fd", X_OK) == 0) {
        fd_ = RetryOpen(FolderOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            kind_ = Kind::Unnamed;
            return 0;
        }
        if (!LacksUnnamedFiles(errno)) {
            return errno;
        }
    }
    kind_ = Kind::Named;
    return TakeFreshName(
        target_,
        [&](const char* name) {
            fd_ = RetryOpen(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
            return fd_ >= 0;
        },
        temporary_);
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
    WriteAll(fd_, data, size, target_);
    written_ += size;
}

void AtomicFileWriter::commit() {
    const bool flush = durability_ == Durability::Flushed;
    if (kind_ == Kind::InPlace) {
        FinishInPlace(fd_, written_, flush, target_);
    } else {
        if (replacing_) {
            takeOwnerAndMode();
        }
        if (flush && ::fsync(fd_) != 0) {
            RaiseInOutError(errno, target_);
        }
    }
    if (kind_ == Kind::Unnamed) {
        linkToTemporaryName();
    }
    ScopedDescriptor file(fd_);
    fd_ = -1;
    if (file.close() != 0) {
        RaiseInOutError(errno, target_);
    }
    if (kind_ != Kind::InPlace) {
        moveOverTarget();
    }
    committed_ = true;
}

// After the last write, so that writing cannot clear the set-id bits again.
void AtomicFileWriter::takeOwnerAndMode() {
    // Owner first: changing it may clear the set-id bits that fchmod then restores. Only a
    // privileged user may give a file away; a member of the file's group may still keep that.
    if (::fchown(fd_, owner_, group_) != 0 && ::fchown(fd_, uid_t(-1), group_) != 0) {
        // Keeping our own group is all that is left.
    }
    if (::fchmod(fd_, mode_) != 0) {
        RaiseInOutError(errno, target_);
    }
}

// The complete file gets its first name. linkat with AT_EMPTY_PATH would need a
// capability; through /proc any user may link a file of their own.
void AtomicFileWriter::linkToTemporaryName() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const int error = TakeFreshName(
        target_,
        [&](const char* name) {
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
        },
        temporary_);
    if (error != 0) {
        RaiseInOutError(error, target_);
    }
}

void AtomicFileWriter::moveOverTarget() {
    const bool flush = durability_ == Durability::Flushed;
    // A file that need not reach the disk at once swaps names with the old one, and the old
    // one goes: some file systems (ext4) write a file out inside a rename that replaces
    // another, which costs more than writing the picture did.
    if (!flush && replacing_ &&
        ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) ==
            0) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        if (!IsPermissionError(error) || !replacing_) {
            RaiseInOutError(error, target_);
        }
        // A sticky folder lets us make files but not replace another user's; the file
        // itself may still be writable.
        CopyInPlace(temporary_, target_, flush);
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return;
    }
    temporary_.clear();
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

void SetUnnamedTemporaryFilesForTesting(bool allowed) {
    unnamedFilesAllowed = allowed;
}

}  // namespace tessvale
