/*
 * Builds the warning from the map's name, its cells in the file and its width and height, as in
 * "10 of its 4 x 3 cells".
 */
#include "ShortMapWarning.h"

namespace tessvale {

std::string ShortMapWarning(const TMapStates& map) {
    return map.name + " holds only " + std::to_string(map.cellsInFile) + " of its " +
           std::to_string(map.width) + " x " + std::to_string(map.height) +
           " cells; the missing cells were filled in.";
}

}  // namespace tessvale
