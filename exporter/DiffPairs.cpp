/*
 * Builds the list of map pairs for --diff. Each of the two folders is listed, its maps keyed by
 * their path below it, and the two sorted key lists are walked together so that each key yields
 * one pair. A map found on one side only is paired with nothing. Folders that could not be read
 * come first, as pairs of their own that carry the message.
 */
#include "DiffPairs.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "MapList.h"

namespace tessvale {
namespace {

namespace fs = std::filesystem;

struct Side {
    std::map<std::string, std::pair<std::string, std::string>> maps;  // relative path: path, tree
    std::vector<std::pair<std::string, std::string>> errors;          // folder, message
};

Side ListSide(const std::string& folder, bool recursive) {
    Side side;
    for (const MapEntry& entry : ListMaps({folder}, recursive)) {
        if (!entry.error.empty()) {
            side.errors.emplace_back(entry.path, entry.error);
            continue;
        }
        const std::string name = fs::path(entry.path).filename().string();
        const std::string relative =
            entry.folderInTree.empty() ? name : (fs::path(entry.folderInTree) / name).string();
        // std::map keeps the keys sorted, which the merge in PairMaps needs; a second entry with
        // the same relative path replaces the first.
        side.maps[relative] = {entry.path, entry.folderInTree};
    }
    return side;
}

MapPair OneSided(const std::string& folder, const std::string& path, const std::string& tree,
                 bool before) {
    MapPair pair;
    (before ? pair.before : pair.after) = path;
    pair.folderInTree = tree;
    pair.onlyFolder = fs::path(path).parent_path().string();
    pair.onlyName = fs::path(path).filename().string();
    // A path with no parent part, such as a bare file name, falls back to the folder that was
    // given.
    if (pair.onlyFolder.empty()) {
        pair.onlyFolder = folder;
    }
    return pair;
}

}  // namespace

std::vector<MapPair> PairMaps(const std::string& before, const std::string& after, bool recursive) {
    std::error_code ignored;
    // is_directory reports false on any error, so a path that cannot be examined is taken as a map
    // and the two are compared as one pair.
    if (!fs::is_directory(before, ignored) || !fs::is_directory(after, ignored)) {
        return {MapPair{before, after, {}, {}, {}, {}}};
    }
    std::vector<MapPair> pairs;
    const Side old = ListSide(before, recursive);
    const Side now = ListSide(after, recursive);
    for (const Side* side : {&old, &now}) {
        for (const auto& [folder, message] : side->errors) {
            MapPair failed;
            (side == &old ? failed.before : failed.after) = folder;
            failed.error = message;
            pairs.push_back(failed);
        }
    }
    auto a = old.maps.begin();
    auto b = now.maps.begin();
    // A sorted merge that takes the smaller key from its side, while equal keys make one pair
    // whose folderInTree comes from the old side: old a, c and new b, c give a (old only), b (new
    // only), then c.
    while (a != old.maps.end() || b != now.maps.end()) {
        if (b == now.maps.end() || (a != old.maps.end() && a->first < b->first)) {
            pairs.push_back(OneSided(before, a->second.first, a->second.second, true));
            ++a;
        } else if (a == old.maps.end() || b->first < a->first) {
            pairs.push_back(OneSided(after, b->second.first, b->second.second, false));
            ++b;
        } else {
            pairs.push_back({a->second.first, b->second.first, {}, a->second.second, {}, {}});
            ++a;
            ++b;
        }
    }
    return pairs;
}

}  // namespace tessvale
