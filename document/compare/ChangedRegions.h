#pragma once

// The 4-connected groups of a set of changed cells, found from the cells' indexes alone: a
// few changes in a large map cost what the changes cost, not what the map does.

#include <cstdint>
#include <vector>

namespace tessvale {

// cells: the indexes (row * width + column) of the changed cells, ascending. Returns, for
// each of them, the number of its region; regions are numbered from 0 in the order of their
// first cell.
std::vector<std::uint32_t> LabelRegions(const std::vector<std::uint64_t>& cells,
                                        std::uint64_t width, std::uint32_t& regionCount);

}  // namespace tessvale
