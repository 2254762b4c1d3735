/*
 * Opens the output folder, then walks folderInTree one part at a time. Each part is made and
 * opened relative to the descriptor of the part before it, with O_NOFOLLOW. The constructor owns
 * fd_ throughout: it closes a parent only once the child is open, and closes fd_ before rethrowing
 * any failure. pathOf later names files through that descriptor.
 */
#include "OutputFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "Errors.h"
#include "FileIo.h"

namespace tessvale {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int OpenFolderIn(int parent, const std::string& name) {
    // EEXIST is not an error here: an existing folder, or a link with that name, is left for
    // openat to judge.
    if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) {
        RaiseInOutError(errno, name);
    }
    const int fd = ::openat(parent, name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd >= 0) {
        return fd;
    }
    const int error = errno;
    struct stat info {};
    // ELOOP is what O_NOFOLLOW gives on a link. Any other failure is checked against the entry
    // itself, so a link is reported as a link whatever error the open gave.
    if (error == ELOOP || (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISLNK(info.st_mode))) {
        throw EInOutError("File access denied (a folder is a link)", 0);
    }
    RaiseInOutError(error, name);
}

}  // namespace

OutputFolder::OutputFolder(const std::string& out, const std::string& folderInTree)
    : path_(folderInTree.empty() ? out : out + "/" + folderInTree) {
    fd_ = ::open(out.c_str(), kFolderFlags);
    if (fd_ < 0) {
        RaiseInOutError(errno, out);
    }
    std::istringstream parts(folderInTree);
    for (std::string part; std::getline(parts, part, '/');) {
        // Empty and "." parts, as in "a//b", "./a" or a trailing slash, are skipped.
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            ::close(fd_);
            fd_ = -1;
            RaiseInOutError(EACCES, out);  // the tree stays under OUT
        }
        int next;
        try {
            next = OpenFolderIn(fd_, part);
        } catch (...) {
            ::close(fd_);
            fd_ = -1;
            throw;
        }
        ::close(fd_);
        fd_ = next;
    }
}

OutputFolder::~OutputFolder() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string OutputFolder::pathOf(const std::string& name) const {
    // Without /proc the descriptor cannot be named: the folder's own path is the best left.
    if (::access("/proc/self/fd", X_OK) != 0) {
        return path_ + "/" + name;
    }
    return "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
}

}  // namespace tessvale
