#pragma once

// The fixed layout of a .gat file, for readers that look at its bytes themselves.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessvale::gat {

inline constexpr std::size_t kHeaderSize = 14;  // 6 header bytes, the width, the height
inline constexpr std::size_t kWidthOffset = 6;
inline constexpr std::size_t kHeightOffset = 10;
inline constexpr std::size_t kCellSize = 20;  // four values, then the type
inline constexpr std::size_t kTypeOffset = 16;

inline std::uint32_t LoadLittleEndian32(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, 4);
    if constexpr (std::endian::native == std::endian::big) {
        value = __builtin_bswap32(value);
    }
    return value;
}

inline void StoreLittleEndian32(std::uint32_t value, std::uint8_t* bytes) {
    if constexpr (std::endian::native == std::endian::big) {
        value = __builtin_bswap32(value);
    }
    std::memcpy(bytes, &value, 4);
}

}  // namespace tessvale::gat
