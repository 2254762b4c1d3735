#pragma once

// The pairs of maps a --diff run compares: two maps, or the maps of the same path under two
// folders, with those found on one side only.

#include <string>
#include <vector>

namespace tessvale {

struct MapPair {
    std::string before, after;  // one of them empty: the map is only on the other side
    std::string error;          // a folder that could not be read; then before or after is it
    std::string folderInTree;   // the folders between the one given and the maps
    // The folder that holds the one map there is, for "Only in FOLDER: NAME".
    std::string onlyFolder;
    std::string onlyName;
};

// Two folders are paired map by map, by the path below them (with recursive, in their
// subfolders too), in the order of those paths; anything else is one pair as given.
std::vector<MapPair> PairMaps(const std::string& before, const std::string& after, bool recursive);

}  // namespace tessvale
