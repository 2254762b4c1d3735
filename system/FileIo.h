#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "Errors.h"

namespace tessvale {

// Raises the EInOutError that the user sees for a failed operation on path.
[[noreturn]] void RaiseInOutError(int errorNumber, const std::string& path);

// A file opened for reading, closed when the reader goes.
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

// Writes a file so that the one already there is never lost: the bytes go to a temporary
// file in the same folder, which commit() flushes and renames over the target. A writer
// that is destroyed without a commit removes its temporary file and leaves the target as
// it was. The new file keeps the old one's permission bits; a symbolic link is followed,
// so the file it points to is the one replaced.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path,
                              Durability durability = Durability::Flushed);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Writes every byte, or raises "Disk full" (or the matching error).
    void write(const void* data, std::size_t size);
    void commit();

    const std::string& targetPath() const { return target_; }

private:
    void discard() noexcept;

    std::string target_;
    std::string temporary_;
    Durability durability_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace tessvale
