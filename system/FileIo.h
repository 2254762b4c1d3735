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

private:
    std::string path_;
    int fd_ = -1;
};

// Whether a replaced file is flushed to disk before it takes the target's name. Maps are
// always flushed; pictures that can be made again need not be.
enum class Durability { Flushed, Unflushed };

// What a symbolic link at the target's name means. The editor writes where the user chose,
// so the file a link names is the one replaced; a tool that makes up the names it writes
// replaces the link itself, so that whoever placed the link cannot steer its output.
enum class Links { Follow, Replace };

// Writes a file so that the one already there is never lost. The bytes go to a file with no
// name in the target's folder (O_TMPFILE), which commit() flushes, links to a temporary name
// and renames over the target, so a crash before the commit leaves nothing behind. Where the
// file system has no such files, a named temporary file takes its place (one that a crash
// would leave). A writer destroyed without a commit removes what it made and leaves the
// target as it was.
//
// The new file is private (0600) until it has the old one's permission bits, owner and group
// (as far as the system lets us keep them). A symbolic link is followed, so the file it
// points to is the one replaced, unless the link itself is to be replaced. A file with no
// write bit at all is refused, even for root.
//
// Where the folder forbids new files (or replacing this one) but the target itself is
// writable, the target is written in place instead: written over from its start, cut to its
// new length and flushed as asked at the commit. A failure before the first write leaves it
// as it was; one after leaves it partly written, which is all this path can offer.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path, Durability durability = Durability::Flushed,
                              Links links = Links::Follow);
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
    void takeOwnerAndMode();
    void linkToTemporaryName();
    void moveOverTarget();
    void discard() noexcept;

    std::string target_;
    std::string temporary_;  // the temporary file's name, once it has one
    Durability durability_;
    Kind kind_ = Kind::Named;
    bool replacing_ = false;  // the target exists; the new file takes its owner and mode
    uid_t owner_ = 0;
    gid_t group_ = 0;
    mode_t mode_ = 0;
    int fd_ = -1;
    std::uint64_t written_ = 0;
    bool committed_ = false;
};

// false makes every writer use a named temporary file, as on a file system without
// O_TMPFILE, so that tests reach that path too. true (the default) restores the choice.
void SetUnnamedTemporaryFilesForTesting(bool allowed);

}  // namespace tessvale
