#pragma once

// The servers' name for a cell: x the file column from the left, y the file row from the
// bottom of the picture (file row 0 is the picture's bottom row), as warps and spawns are
// written. The window works in picture columns and rows, 0 at the top.

#include <cstdint>

namespace tessvale {

struct ServerCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend constexpr bool operator==(ServerCell, ServerCell) = default;
};

// The cell at picture column and row of a map height rows high.
constexpr ServerCell ServerCellOf(std::int32_t column, std::int32_t pictureRow,
                                  std::int32_t height) {
    return {column, height - 1 - pictureRow};
}

// The picture row of the servers' y; the column is x itself.
constexpr std::int32_t PictureRowOf(std::int32_t serverY, std::int32_t height) {
    return height - 1 - serverY;
}

}  // namespace tessvale
