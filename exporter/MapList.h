#pragma once

// The maps a run works on, from the paths on its command line.

#include <string>
#include <vector>

namespace tessvale {

struct MapEntry {
    std::string path;
    std::string error;  // a folder that could not be read; then path is the folder
    // The folders between the folder given and the map ("a/b" for maps/a/b/x.gat given as
    // maps); empty for a map given itself or directly inside the folder given.
    std::string folderInTree;
};

// Each path in the order given: a folder stands for the *.gat files directly inside it (with
// recursive, in all its subfolders too), by name; anything else for itself, so that a
// missing map is reported by the reader. As with a shell's *.gat, names beginning with a dot
// are left out, and folders reached through a symbolic link are not entered.
std::vector<MapEntry> ListMaps(const std::vector<std::string>& paths, bool recursive);

}  // namespace tessvale
