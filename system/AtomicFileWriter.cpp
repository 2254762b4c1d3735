#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "Cancellation.h"
#include "FileCallSeam.h"
#include "FileIo.h"
#include "PosixFile.h"
#include "TemporaryFileNames.h"

namespace tessvale {
namespace {

bool unnamedFilesAllowed = std::getenv("TESSVALE_TEST_NAMED_TEMPORARY_FILES") == nullptr;

// Follows symbolic links to the file they name, also when that file does not exist yet.
std::string ResolveLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (HookedFileCall("lstat", [&] { return ::lstat(path.c_str(), &info); }) != 0 ||
            !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::string link(std::size_t(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        const ssize_t length = HookedFileCall(
            "readlink", [&] { return ::readlink(path.c_str(), link.data(), link.size()); });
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

// The soft file size limit, which a write past it would meet with SIGXFSZ.
std::uint64_t FileSizeLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return UINT64_MAX;
    }
    return limit.rlim_cur;
}

// Calls create with fresh temporary names until one is free. Returns 0 and the name taken,
// or the error that stopped it.
int TakeFreshName(const std::string& target, const std::function<bool(const char*)>& create,
                  std::string& name) {
    std::random_device entropy;
    for (int attempt = 0;; ++attempt) {
        name = TemporaryNameFor(target, unsigned(entropy()));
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
// be. Nothing of it changes here.
int OpenInPlace(const std::string& target) {
    ScopedDescriptor file(HookedFileCall("open", [&] {
        return RetryOpen(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    }));
    if (file.get() < 0) {
        RaiseInOutError(errno, target);
    }
    struct stat info {};
    if (HookedFileCall("fstat", [&] { return ::fstat(file.get(), &info); }) != 0) {
        RaiseInOutError(errno, target);
    }
    CheckReplaceable(target, info);
    ClearNonBlocking(file.get());
    return file.release();
}

// Makes sure the file system has room for length bytes of the file at fd before any of its
// bytes change. The blocks are reserved without changing the file's size, so that a crash
// right after still leaves the old file as it was (posix_fallocate would lengthen it, and
// where the file system cannot reserve, glibc's stand-in writes into it). Where nothing can
// be reserved, the free space is checked instead, which is the best left.
void ReserveLength(int fd, std::uint64_t length, const std::string& target) {
    if (length == 0) {
        return;
    }
    int result;
    do {
        result = HookedFileCall(
            "fallocate", [&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(length)); });
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        return;
    }
    if (errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS) {
        RaiseInOutError(errno, target);
    }
    struct stat info {};
    struct statvfs space {};
    if (HookedFileCall("fstat", [&] { return ::fstat(fd, &info); }) != 0 ||
        HookedFileCall("fstatvfs", [&] { return ::fstatvfs(fd, &space); }) != 0) {
        return;
    }
    const std::uint64_t held = std::uint64_t(info.st_blocks) * 512;
    const std::uint64_t blocksFree = ::geteuid() == 0 ? space.f_bfree : space.f_bavail;
    if (length > held && length - held > blocksFree * std::uint64_t(space.f_frsize)) {
        RaiseInOutError(ENOSPC, target);
    }
}

// From the first byte written in place on, a failure leaves the file part new, part old.
[[noreturn]] void RaiseDamaged(const EInOutError& error) {
    std::string message = error.what();
    if (!message.ends_with('.')) {
        message += '.';
    }
    throw EInOutError(message + " The file on disk may now be damaged.", error.errorCode);
}

// Gives the file open at target the length bytes of the file at source, from its start:
// the length is checked against the size limit and reserved before the first byte, then
// written, cut and flushed as asked.
void WriteInPlace(int source, ScopedDescriptor& target, std::uint64_t length, bool flush,
                  const std::string& path) {
    if (length > FileSizeLimit()) {
        RaiseInOutError(EFBIG, path);
    }
    ReserveLength(target.get(), length, path);
    std::vector<char> block(std::size_t(1) << 20);
    try {
        for (std::uint64_t copied = 0; copied < length;) {
            const ssize_t got = HookedFileCall("pread", [&] {
                return ::pread(source, block.data(), block.size(), off_t(copied));
            });
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                RaiseInOutError(got < 0 ? errno : EIO, path);
            }
            if (const int error = HookedFileCallError("write")) {
                RaiseInOutError(error, path);
            }
            WriteAll(target.get(), block.data(), std::size_t(got), path);
            copied += std::uint64_t(got);
        }
        if (HookedFileCall("ftruncate", [&] { return ::ftruncate(target.get(), off_t(length)); }) !=
                0 ||
            (flush && HookedFileCall("fsync", [&] { return ::fsync(target.get()); }) != 0) ||
            HookedFileCall("close", [&] { return target.close(); }) != 0) {
            RaiseInOutError(errno, path);
        }
    } catch (const EInOutError& error) {
        RaiseDamaged(error);
    }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path, Durability durability, Links links,
                                   InPlaceWrites inPlace, Existing atName)
    : target_(links == Links::Follow ? ResolveLinks(path) : path),
      durability_(durability),
      inPlace_(inPlace),
      existing_(atName),
      sizeLimit_(FileSizeLimit()) {
    struct stat existing {};
    replacing_ = HookedFileCall("lstat", [&] { return ::lstat(target_.c_str(), &existing); }) == 0;
    if (replacing_ && existing_ == Existing::Keep) {
        RaiseInOutError(EEXIST, target_);  // no work for a file that cannot take the name
    }
    if (replacing_ && S_ISLNK(existing.st_mode)) {
        // Only where links are replaced, not followed: the new file takes the link's name.
        replacing_ = false;
    }
    if (replacing_) {
        CheckReplaceable(target_, existing);
        // The rename would replace even a file we may not write, so ask the system first.
        const int probe = HookedFileCall("open", [&] {
            return RetryOpen(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        });
        if (probe < 0) {
            RaiseInOutError(errno, target_);
        }
        HookedFileCallError("close");
        ::close(probe);
        owner_ = existing.st_uid;
        group_ = existing.st_gid;
        mode_ = existing.st_mode & 07777;
    }
    RemoveLeftTemporaryFiles(FolderOf(target_));

    const int error = openTemporary();
    if (error == 0) {
        return;
    }
    if (!IsPermissionError(error) || !replacing_ || inPlace_ == InPlaceWrites::Refused) {
        RaiseInOutError(error, target_);
    }
    // The folder takes no new files, but the file itself may be written: write it in place.
    openInPlace();
}

// Returns 0 with fd_ open, or the error that kept the file from being made. A file that
// replaces another starts private and takes the old one's mode at the commit; a new one
// gets what any new file gets here.
int AtomicFileWriter::openTemporary() {
    const mode_t mode = replacing_ ? 0600 : 0666;
    // The name is given through /proc, so without it there is no way to name the file.
    if (unnamedFilesAllowed &&
        HookedFileCall("access", [] { return ::access("/proc/self/fd", X_OK); }) == 0) {
        fd_ = HookedFileCall("open", [&] {
            return RetryOpen(FolderOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        });
        if (fd_ >= 0) {
            LockTemporaryFile(fd_);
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
            fd_ = HookedFileCall("open", [&] {
                return RetryOpen(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
            });
            if (fd_ >= 0) {
                LockTemporaryFile(fd_);
            }
            return fd_ >= 0;
        },
        temporary_);
}

// The target is opened now, so that a file we may not write is refused before any work;
// its bytes are held aside in memory until the commit.
void AtomicFileWriter::openInPlace() {
    targetFd_ = OpenInPlace(target_);
    fd_ =
        HookedFileCall("memfd_create", [] { return ::memfd_create("tessvale-save", MFD_CLOEXEC); });
    if (fd_ < 0) {
        const int error = errno;
        ::close(targetFd_);
        targetFd_ = -1;
        RaiseInOutError(error, target_);
    }
    kind_ = Kind::InPlace;
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) {
        discard();
    }
}

void AtomicFileWriter::discard() noexcept {
    for (int* fd : {&fd_, &targetFd_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void AtomicFileWriter::write(const void* data, std::size_t size) {
    ThrowIfCancelled();
    // Past the limit the system would stop the program with SIGXFSZ, or write part of it.
    if (size > sizeLimit_ - written_) {
        RaiseInOutError(EFBIG, target_);
    }
    if (const int error = HookedFileCallError("write")) {
        RaiseInOutError(error, target_);
    }
    WriteAll(fd_, data, size, target_);
    written_ += size;
}

void AtomicFileWriter::commit() {
    const bool flush = durability_ == Durability::Flushed;
    if (kind_ == Kind::InPlace) {
        ScopedDescriptor target(targetFd_);
        targetFd_ = -1;
        WriteInPlace(fd_, target, written_, flush, target_);
        discard();
        committed_ = true;
        return;
    }
    if (replacing_) {
        takeOwnerAndMode();
    }
    if (flush && HookedFileCall("fsync", [&] { return ::fsync(fd_); }) != 0) {
        RaiseInOutError(errno, target_);
    }
    if (kind_ == Kind::Unnamed) {
        linkToTemporaryName();
    }
    ScopedDescriptor file(fd_);
    fd_ = -1;
    if (HookedFileCall("close", [&] { return file.close(); }) != 0) {
        RaiseInOutError(errno, target_);
    }
    moveOverTarget();
    committed_ = true;
}

// After the last write, so that writing cannot clear the set-id bits again.
void AtomicFileWriter::takeOwnerAndMode() {
    // Owner first: changing it may clear the set-id bits that fchmod then restores. Only a
    // privileged user may give a file away; a member of the file's group may still keep that.
    const auto changeOwner = [&](uid_t owner) {
        return HookedFileCall("fchown", [&] { return ::fchown(fd_, owner, group_); });
    };
    if (changeOwner(owner_) != 0 && changeOwner(uid_t(-1)) != 0) {
        // Keeping our own group is all that is left.
    }
    if (HookedFileCall("fchmod", [&] { return ::fchmod(fd_, mode_); }) != 0) {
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
            return HookedFileCall("linkat", [&] {
                       return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW);
                   }) == 0;
        },
        temporary_);
    if (error != 0) {
        RaiseInOutError(error, target_);
    }
}

void AtomicFileWriter::moveOverTarget() {
    const bool flush = durability_ == Durability::Flushed;
    if (existing_ == Existing::Keep) {
        moveBesideTarget();
        return;
    }
    // A file that need not reach the disk at once swaps names with the old one, and the old
    // one goes: some file systems (ext4) write a file out inside a rename that replaces
    // another, which costs more than writing the picture did.
    if (!flush && replacing_ && HookedFileCall("renameat2", [&] {
                                    return ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD,
                                                       target_.c_str(), RENAME_EXCHANGE);
                                }) == 0) {
        HookedFileCall("unlink", [&] { return ::unlink(temporary_.c_str()); });
        temporary_.clear();
        return;
    }
    if (HookedFileCall("rename", [&] { return ::rename(temporary_.c_str(), target_.c_str()); }) !=
        0) {
        const int error = errno;
        if (!IsPermissionError(error) || !replacing_ || inPlace_ == InPlaceWrites::Refused) {
            RaiseInOutError(error, target_);  // the temporary file goes with the writer
        }
        // A sticky folder lets us make files but not replace another user's; the file
        // itself may still be writable.
        ScopedDescriptor source(HookedFileCall("open", [&] {
            return RetryOpen(temporary_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        }));
        if (source.get() < 0) {
            RaiseInOutError(errno, target_);
        }
        ScopedDescriptor target(OpenInPlace(target_));
        WriteInPlace(source.get(), target, written_, flush, target_);
        HookedFileCall("unlink", [&] { return ::unlink(temporary_.c_str()); });
        temporary_.clear();
        return;
    }
    temporary_.clear();
    if (!flush) {
        return;
    }
    // Make the rename itself durable; the file is already complete either way.
    const int folder = HookedFileCall("open", [&] {
        return RetryOpen(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    });
    if (folder >= 0) {
        HookedFileCall("fsync", [&] { return ::fsync(folder); });
        HookedFileCallError("close");
        ::close(folder);
    }
}

// The name is taken only where it is free, whoever may have put a file there since the
// writer began. A file system without renameat2's flags gets a hard link, which fails as well
// on a name that is taken, and the temporary name goes.
void AtomicFileWriter::moveBesideTarget() {
    int result = HookedFileCall("renameat2", [&] {
        return ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(),
                           RENAME_NOREPLACE);
    });
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        result =
            HookedFileCall("link", [&] { return ::link(temporary_.c_str(), target_.c_str()); });
        if (result == 0) {
            HookedFileCall("unlink", [&] { return ::unlink(temporary_.c_str()); });
        }
    }
    if (result != 0) {
        RaiseInOutError(errno, target_);  // the temporary file goes with the writer
    }
    temporary_.clear();
    if (durability_ == Durability::Flushed) {
        const int folder = HookedFileCall("open", [&] {
            return RetryOpen(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        });
        if (folder >= 0) {
            HookedFileCall("fsync", [&] { return ::fsync(folder); });
            ::close(folder);
        }
    }
}

void SetUnnamedTemporaryFilesForTesting(bool allowed) {
    unnamedFilesAllowed = allowed;
}

}  // namespace tessvale
