#pragma once

// A regular file's bytes mapped read-only into memory, for readers that only look at them:
// no copy is made, so reading two files to compare them costs what looking at them costs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tessvale {

struct MappedFile {
    std::shared_ptr<const std::uint8_t> bytes;  // unmapped when the last copy goes
    std::size_t size = 0;
};

// The file at path mapped whole; empty (bytes null) where it is no regular file, is empty or
// cannot be opened or mapped: the caller then reads it the ordinary way, which reports why.
// The descriptor is closed before this returns; the mapping stays.
MappedFile MapFileReadOnly(const std::string& path);

}  // namespace tessvale
