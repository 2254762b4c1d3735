#pragma once

// Builds the bytes of a .gat file in the test itself, so each case shows what it holds.

#include <cstdint>
#include <cstring>
#include <vector>

namespace tessvale::testing {

struct GatCell {
    float values[4] = {0, 0, 0, 0};
    std::uint32_t type = 0;
};

inline void AppendLittleEndian(std::vector<unsigned char>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// Cells row by row: cells[y * width + x].
inline std::vector<unsigned char> GatBytes(std::int32_t width, std::int32_t height,
                                           const std::vector<GatCell>& cells,
                                           const char header[6] = "GRAT\x01\x02") {
    std::vector<unsigned char> bytes(header, header + 6);
    AppendLittleEndian(bytes, std::uint32_t(width));
    AppendLittleEndian(bytes, std::uint32_t(height));
    for (const GatCell& cell : cells) {
        for (float value : cell.values) {
            std::uint32_t bits;
            std::memcpy(&bits, &value, 4);
            AppendLittleEndian(bytes, bits);
        }
        AppendLittleEndian(bytes, cell.type);
    }
    return bytes;
}

// width x height cells whose types come from types[], values numbering the cells.
inline std::vector<unsigned char> GatWithTypes(std::int32_t width, std::int32_t height,
                                               const std::vector<std::uint32_t>& types) {
    std::vector<GatCell> cells;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const float n = float(i);
        cells.push_back({{n + 0.25f, n + 0.5f, -n, 1e30f}, types[i]});
    }
    return GatBytes(width, height, cells);
}

}  // namespace tessvale::testing
