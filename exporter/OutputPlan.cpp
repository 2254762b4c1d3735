/*
 * Plans the outputs in two passes over the maps, in input order. The first pass records the device
 * and inode of each readable map, so an output can be recognised as an input even under another
 * name; info and check runs stop there with empty outputs. The second pass builds each output path
 * and claims its SameFileKey in writers: the first map to claim a key keeps it, and later ones
 * fail.
 */
#include "OutputPlan.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <utility>

namespace tessvale {
namespace {

namespace fs = std::filesystem;

using FileId = std::pair<dev_t, ino_t>;

// False when stat fails, for example for an output not made yet; such a file takes no part in the
// comparison.
bool IdOf(const std::string& path, FileId& id) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    id = {info.st_dev, info.st_ino};
    return true;
}

// One spelling for every way of naming the same file: the folder with its links resolved.
// A name without a folder ("a.png") is made absolute whole, since an empty folder has no
// absolute form of its own.
std::string SameFileKey(const fs::path& output) {
    std::error_code error;
    const fs::path absolute = fs::absolute(output, error);
    // Resolves the links in the part of the folder that exists. On failure it falls back to the
    // lexical form, so "out/x/../y" becomes "out/y".
    fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
    if (error) {
        folder = absolute.parent_path().lexically_normal();
    }
    return (folder / output.filename()).string();
}

}  // namespace

std::vector<PlannedMap> PlanOutputs(const std::vector<MapEntry>& maps,
                                    const ExportOptions& options) {
    std::vector<PlannedMap> plan;
    plan.reserve(maps.size());
    std::set<FileId> inputs;
    for (const MapEntry& map : maps) {
        // Every map gets an entry, failed ones too, so plan stays index-aligned with maps and
        // first->second can index it.
        plan.push_back({map.path, {}, map.error, map.folderInTree});
        FileId id;
        // Only maps without an error, and that stat can read, guard against being replaced.
        if (map.error.empty() && IdOf(map.path, id)) {
            inputs.insert(id);
        }
    }
    if (options.info || options.check) {
        return plan;
    }

    std::map<std::string, std::size_t> writers;  // output key to the first map writing it
    for (std::size_t i = 0; i < plan.size(); ++i) {
        PlannedMap& map = plan[i];
        if (!map.error.empty()) {
            continue;
        }
        const fs::path input(map.path);
        fs::path folder = input.parent_path();
        if (!options.outputFolder.empty()) {
            folder = fs::path(options.outputFolder);
            if (options.recursive) {
                folder /= map.folderInTree;
            }
        }
        // With no output folder, "maps/a.b.gat" becomes "maps/a.b." plus SuffixOf(format): stem
        // drops only the last extension.
        const fs::path output = folder / (input.stem().string() + "." + SuffixOf(options.format));
        map.output = output.string();

        // emplace keeps the earlier entry when the key is taken, so first then points at the map
        // that owns it.
        const auto [first, inserted] = writers.emplace(SameFileKey(output), i);
        FileId id;
        if (!inserted) {
            map.error = "The picture " + map.output + " is already written for " +
                        plan[first->second].path + ".";
        } else if (IdOf(map.output, id) && inputs.count(id) > 0) {
            map.error = "The picture " + map.output + " would replace a map of this run.";
        }
        // Reached with inserted only when the replace check failed. That map gives its key back,
        // so a later map with the same output is judged on its own.
        if (!map.error.empty() && inserted) {
            writers.erase(first);
        }
    }
    return plan;
}

}  // namespace tessvale
