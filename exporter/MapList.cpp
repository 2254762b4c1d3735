/*
 * Turns the command line's paths into a flat list of map entries. Folders are walked with their
 * entries sorted by name, so the list, and with it the run's output, is the same from run to run.
 */
#include "MapList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ErrorText.h"

namespace tessvale {
namespace {

namespace fs = std::filesystem;

bool IsMapName(const std::string& name) {
    // The length test keeps a file named ".gat" alone from counting; the match is case-sensitive.
    return name.size() > 4 && name.ends_with(".gat");
}

void AddFolder(const fs::path& folder, const fs::path& inTree, bool recursive,
               std::vector<MapEntry>& maps) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    std::vector<fs::directory_entry> entries;
    // Iteration stops at the first error; the entries gathered so far are dropped, and the folder
    // becomes a single error entry.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (!it->path().filename().string().starts_with('.')) {
            entries.push_back(*it);
        }
    }
    if (error) {
        maps.push_back({folder.string(), InOutErrorText(error.value(), folder.string()), {}});
        return;
    }
    // Directory iteration order is unspecified, so entries are sorted by file name.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    for (const fs::directory_entry& entry : entries) {
        std::error_code ignored;
        // Errors from the type queries are ignored; such an entry counts as neither folder nor
        // file and is left out.
        if (entry.is_directory(ignored)) {
            if (recursive && !entry.is_symlink(ignored)) {
                // inTree grows by one folder name per level: given maps, the folder maps/a/b gives
                // "a/b".
                AddFolder(entry.path(), inTree / entry.path().filename(), recursive, maps);
            }
        } else if (entry.is_regular_file(ignored) && IsMapName(entry.path().filename().string())) {
            maps.push_back({entry.path().string(), {}, inTree.string()});
        }
    }
}

}  // namespace

std::vector<MapEntry> ListMaps(const std::vector<std::string>& paths, bool recursive) {
    std::vector<MapEntry> maps;
    for (const std::string& path : paths) {
        std::error_code ignored;
        if (fs::is_directory(path, ignored)) {
            AddFolder(path, {}, recursive, maps);
        } else {
            // A path that is not a folder, including one that does not exist, is passed on as a
            // map.
            maps.push_back({path, {}, {}});
        }
    }
    return maps;
}

}  // namespace tessvale
