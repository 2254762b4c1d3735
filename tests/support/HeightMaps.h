#pragma once

// Maps of known corner heights for the heights view's tests.

#include <cstdint>
#include <vector>

#include "GatBytes.h"

namespace tessvale::testing {

// width x height cells (file order, row 0 the picture's bottom) whose corners lie on a plane:
// the value at corner (x, y) is perColumn * x + perRow * y, y counted up the picture.
inline std::vector<GatCell> PlaneCells(int width, int height, float perColumn, float perRow,
                                       float base = 0) {
    std::vector<GatCell> cells;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto at = [&](int cx, int cy) { return base + perColumn * cx + perRow * cy; };
            cells.push_back({{at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)}, 0});
        }
    }
    return cells;
}

// The cells' bytes as the map holds them: the file without its 14 header bytes.
inline std::vector<unsigned char> CellBytes(int width, int height,
                                            const std::vector<GatCell>& cells) {
    std::vector<unsigned char> bytes = GatBytes(width, height, cells);
    bytes.erase(bytes.begin(), bytes.begin() + 14);
    return bytes;
}

}  // namespace tessvale::testing
