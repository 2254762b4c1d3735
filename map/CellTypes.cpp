/*
 * Gives each cell class a fixed description, looked up by using the class number as an index into
 * a table.
 */
#include "CellTypes.h"

#include <array>

namespace tessvale {

const char* CellClassMeaning(std::uint8_t cellClass) {
    static constexpr std::array<const char*, kCellClassCount> kMeanings = {
        "walkable", "not walkable (wall)",
        "walkable", "walkable water",
        "walkable", "not walkable, can be shot across (cliff, gap)",
        "walkable", "unknown",
    };
    // For a class of 8 or more, at() throws std::out_of_range rather than reading past the table.
    return kMeanings.at(cellClass);
}

}  // namespace tessvale
