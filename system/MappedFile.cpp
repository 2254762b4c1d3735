/*
 * Opens the file without blocking, maps it whole, read-only and private, and closes the descriptor
 * at once; the shared_ptr's deleter unmaps with the captured size when the last copy goes.
 */
#include "MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessvale {

MappedFile MapFileReadOnly(const std::string& path) {
    // O_NONBLOCK: a FIFO put in a map's place must not keep us waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    struct stat info {};
    void* memory = MAP_FAILED;
    std::size_t size = 0;
    // Only nonempty regular files are mapped; otherwise memory stays MAP_FAILED and an empty
    // result comes back.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        size = std::size_t(info.st_size);
        memory = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    if (memory == MAP_FAILED) {
        return {};
    }
    ::madvise(memory, size, MADV_SEQUENTIAL);
    MappedFile file;
    file.size = size;
    file.bytes = std::shared_ptr<const std::uint8_t>(
        static_cast<const std::uint8_t*>(memory),
        [size](const std::uint8_t* start) { ::munmap(const_cast<std::uint8_t*>(start), size); });
    return file;
}

}  // namespace tessvale
