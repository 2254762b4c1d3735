#include "TemporaryFileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "FileCallSeam.h"
#include "PosixFile.h"

namespace tessvale {
namespace {

constexpr std::string_view kOwnerTag = ".tessvale-";
constexpr std::string_view kEnding = ".tmp";
constexpr std::size_t kRandomDigits = 8;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool IsGone(pid_t pid) {
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A folder is read through at every write while it is small. One of many files (a run that
// writes thousands of pictures into one folder) is read again only after as many writes as
// keep it to about this many entries a write, so that the reads cost no more in all than the
// writes do.
constexpr std::size_t kEntriesAWrite = 64;

std::mutex sweepLock;
std::map<std::pair<dev_t, ino_t>, std::size_t> writesBeforeNextSweep;

// Whether this write should read the folder, counting it towards the next read if not.
bool SweepDue(const std::pair<dev_t, ino_t>& folder) {
    const std::lock_guard lock(sweepLock);
    const auto found = writesBeforeNextSweep.find(folder);
    if (found == writesBeforeNextSweep.end() || found->second == 0) {
        return true;
    }
    --found->second;
    return false;
}

void SweepDone(const std::pair<dev_t, ino_t>& folder, std::size_t entries) {
    const std::lock_guard lock(sweepLock);
    writesBeforeNextSweep[folder] = entries / kEntriesAWrite;
}

// A writer in another process-id space (a sandbox, another machine sharing the folder) has
// an id that means nothing here, but it holds its file locked while the file has its name.
// Returns with the file removed if nobody does.
void RemoveUnlessLocked(int folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
        return;  // the writer makes only plain files; opening anything else could do harm
    }
    // Open for writing where we may: NFS lends flock an fcntl lock, which needs that.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folder, name.c_str(), O_RDWR | flags);
    if (fd < 0) {
        fd = ::openat(folder, name.c_str(), O_RDONLY | flags);
    }
    if (fd < 0) {
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        HookedFileCall("unlink", [&] { return ::unlinkat(folder, name.c_str(), 0); });
    }
    ::close(fd);
}

}  // namespace

void LockTemporaryFile(int fd) {
    ::flock(fd, LOCK_EX | LOCK_NB);
}

std::string TemporaryNameFor(const std::string& target, unsigned random) {
    const std::string folder = FolderOf(target);
    char owner[32];
    std::snprintf(owner, sizeof owner, "%s%ld.", kOwnerTag.data(), long(::getpid()));
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x%s", random, kEnding.data());

    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t maxName = limit > 0 ? std::size_t(limit) : NAME_MAX;
    const std::size_t extra = 1 + std::string_view(owner).size() + std::string_view(suffix).size();
    const std::size_t room = maxName > extra ? maxName - extra : 0;
    std::string name = BaseNameOf(target);
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    return folder + "/." + name + owner + suffix;
}

// Read from the end: the target's name may hold anything, the tag included.
std::optional<pid_t> WriterOfTemporaryName(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(kEnding)) {
        return std::nullopt;
    }
    name.remove_prefix(1);
    name.remove_suffix(kEnding.size());
    if (name.size() < kRandomDigits + 1) {
        return std::nullopt;
    }
    for (const char c : name.substr(name.size() - kRandomDigits)) {
        if (!IsHexDigit(c)) {
            return std::nullopt;
        }
    }
    name.remove_suffix(kRandomDigits);
    if (!name.ends_with('.')) {
        return std::nullopt;
    }
    name.remove_suffix(1);
    std::size_t digits = 0;
    while (digits < name.size() && name[name.size() - 1 - digits] >= '0' &&
           name[name.size() - 1 - digits] <= '9') {
        ++digits;
    }
    const std::string_view number = name.substr(name.size() - digits);
    name.remove_suffix(digits);
    if (digits == 0 || digits > 9 || number.starts_with('0') || !name.ends_with(kOwnerTag)) {
        return std::nullopt;
    }
    long pid = 0;
    for (const char c : number) {
        pid = pid * 10 + (c - '0');
    }
    return pid_t(pid);
}

void RemoveLeftTemporaryFiles(const std::string& folder) {
    const int fd = HookedFileCall(
        "open", [&] { return RetryOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        return;
    }
    struct stat info {};
    if (HookedFileCall("fstat", [&] { return ::fstat(fd, &info); }) != 0 ||
        !SweepDue({info.st_dev, info.st_ino})) {
        ::close(fd);
        return;
    }
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return;
    }
    std::size_t entries = 0;
    std::vector<std::string> left;
    if (HookedFileCallError("readdir") == 0) {
        while (const dirent* entry = ::readdir(listing)) {
            ++entries;
            const std::optional<pid_t> writer = WriterOfTemporaryName(entry->d_name);
            if (writer && entry->d_type != DT_DIR && IsGone(*writer)) {
                left.emplace_back(entry->d_name);
            }
        }
    }
    for (const std::string& name : left) {
        // Relative to the folder opened, so a folder renamed meanwhile is still the one read.
        RemoveUnlessLocked(fd, name);
    }
    HookedFileCallError("close");
    ::closedir(listing);
    SweepDone({info.st_dev, info.st_ino}, entries);
}

}  // namespace tessvale
