/*
 * Thin wrappers over the port's readers: the header check reads only the map's size, the full read
 * loads the states, and the warning reports how many cells the file held.
 */
#include "MapCellsReader.h"

namespace tessvale {

void CheckMapHeader(const std::string& path) {
    ReadMapSize(path);
}

void ReadMapCells(const std::string& path, bool countTypes, TMapStates& map) {
    LoadMapStates(path, map, countTypes);
}

std::string ShortMapWarning(const TMapStates& map) {
    return map.name + " holds only " + std::to_string(map.cellsInFile) + " of its " +
           std::to_string(map.width) + " x " + std::to_string(map.height) +
           " cells; the missing cells were filled in.";
}

}  // namespace tessvale
