#include "ChangedRegions.h"

#include <limits>
#include <new>

namespace tessvale {
namespace {

std::uint32_t RootOf(std::vector<std::uint32_t>& parent, std::uint32_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];  // halves the path as it goes
        i = parent[i];
    }
    return i;
}

void Join(std::vector<std::uint32_t>& parent, std::uint32_t a, std::uint32_t b) {
    a = RootOf(parent, a);
    b = RootOf(parent, b);
    // The earlier cell stays the root, so a region's root is its first cell.
    if (a < b) {
        parent[b] = a;
    } else if (b < a) {
        parent[a] = b;
    }
}

}  // namespace

std::vector<std::uint32_t> LabelRegions(const std::vector<std::uint64_t>& cells,
                                        std::uint64_t width, std::uint32_t& regionCount) {
    if (cells.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::bad_alloc();
    }
    const auto count = std::uint32_t(cells.size());
    std::vector<std::uint32_t> parent(count);
    // below walks the cells one row behind: the cell under cells[i], if changed, is the
    // first at or after it.
    std::uint32_t below = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        parent[i] = i;
        const std::uint64_t cell = cells[i];
        if (i > 0 && cells[i - 1] == cell - 1 && cell % width != 0) {
            Join(parent, i, i - 1);
        }
        if (cell >= width) {
            const std::uint64_t under = cell - width;
            while (cells[below] < under) {
                ++below;
            }
            if (cells[below] == under) {
                Join(parent, i, below);
            }
        }
    }
    regionCount = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // A cell's parent comes before it, so it holds its region's number by now.
        parent[i] = parent[i] == i ? regionCount++ : parent[parent[i]];
    }
    return parent;
}

}  // namespace tessvale
