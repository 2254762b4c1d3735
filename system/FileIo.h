#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "Errors.h"

namespace tessvale {

// Raises the EInOutError that the user sees for a failed operation on path.
[[noreturn]] void RaiseInOutError(int errorNumber, const std::string& path);

// A regular file opened for reading, closed when the reader goes. Anything else (a FIFO, a
// socket, a device) is refused before a single read, with "File access denied", so that
// nothing can keep us waiting; a folder gives "I/O error 21", as a read of it would.
class FileReader {
public:
    explicit FileReader(const std::string& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Reads up to size bytes; fewer only at the end of the file, which is no error.
    std::size_t read(void* buffer, std::size_t size);
    // The file's size when it was opened. Another program may change it while we read, so
    // it is only a guide to how much to ask for; what read() returns is what the file holds.
    std::uint64_t size() const { return size_; }

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Whether a replaced file is flushed to disk before it takes the target's name. Maps are
// always flushed; pictures that can be made again need not be.
enum class Durability { Flushed, Unflushed };

// What a symbolic link at the target's name means. The editor writes where the user chose,
// so the file a link names is the one replaced; a tool that makes up the names it writes
// replaces the link itself, so that whoever placed the link cannot steer its output.
enum class Links { Follow, Replace };

// Whether a file whose folder will not let us replace it may be written over in place. The
// user's map may: in a folder the user may not write, that is the only way to save it. A
// picture, which can always be made again, may not, since in place it would be written
// through a hard link or into another user's file, and a crash would leave it half new.
enum class InPlaceWrites { Allowed, Refused };

// Whether a file already at the target's name is replaced or kept. Kept, the new file takes
// the name only where there is none, in one step (a rename that replaces nothing), so that a
// file someone else puts there meanwhile is never lost: the commit then raises "I/O error 17"
// (EEXIST) and the new file goes.
enum class Existing { Replace, Keep };

// Writes a file so that the one already there is never lost. The bytes go to a file with no
// name in the target's folder (O_TMPFILE), which commit() flushes, links to a temporary name
// and renames over the target. Where the file system has no such files, a named temporary
// file takes its place. Temporary names say which process made them; a crash between naming
// and renaming leaves one, which the next writer in that folder removes (TemporaryFileNames.h).
// A writer destroyed without a commit removes what it made and leaves the target as it was.
//
// The new file is private (0600) until it has the old one's permission bits, owner and group
// (as far as the system lets us keep them). A symbolic link is followed, so the file it
// points to is the one replaced, unless the link itself is to be replaced. A file with no
// write bit at all is refused, even for root. No write goes past the file size limit
// (RLIMIT_FSIZE): it fails with "I/O error 27" instead, before a byte of it is written.
//
// Where the folder forbids new files (or replacing this one) but the target itself is
// writable, the target is written in place, if allowed; otherwise that fails with "File
// access denied" and the target stays as it was. In place, the bytes are held aside in memory
// until the commit, which reserves the new length on disk, then writes the target over from
// its start, cuts it to that length and flushes it as asked: a full disk shows before
// anything changes. A failure after the first byte in place adds " The file on disk may now
// be damaged." to its message, since the file is then part new, part old.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path, Durability durability = Durability::Flushed,
                              Links links = Links::Follow,
                              InPlaceWrites inPlace = InPlaceWrites::Allowed,
                              Existing existing = Existing::Replace);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Writes every byte, or raises "Disk full" (or the matching error).
    void write(const void* data, std::size_t size);
    void commit();

    const std::string& targetPath() const { return target_; }

private:
    enum class Kind { Unnamed, Named, InPlace };

    int openTemporary();
    void openInPlace();
    void takeOwnerAndMode();
    void linkToTemporaryName();
    void moveOverTarget();
    void moveBesideTarget();
    void discard() noexcept;

    std::string target_;
    std::string temporary_;  // the temporary file's name, once it has one
    Durability durability_;
    InPlaceWrites inPlace_;
    Existing existing_;
    Kind kind_ = Kind::Named;
    bool replacing_ = false;  // the target exists; the new file takes its owner and mode
    uid_t owner_ = 0;
    gid_t group_ = 0;
    mode_t mode_ = 0;
    int fd_ = -1;        // the new file, or in place the bytes held aside for the target
    int targetFd_ = -1;  // in place: the target, opened for writing
    std::uint64_t written_ = 0;
    std::uint64_t sizeLimit_ = UINT64_MAX;
    bool committed_ = false;
};

// false makes every writer use a named temporary file, as on a file system without
// O_TMPFILE, so that tests reach that path too. true (the default) restores the choice. A
// test that runs a whole program makes the same choice for it by setting
// TESSVALE_TEST_NAMED_TEMPORARY_FILES in its environment.
void SetUnnamedTemporaryFilesForTesting(bool allowed);

}  // namespace tessvale
