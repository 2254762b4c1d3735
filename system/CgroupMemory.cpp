/*
 * Works out how much memory the control groups still allow. Each line of the membership text names
 * a hierarchy and a path. The group at that path and every ancestor up to the mount root each give
 * their limit less usage, less inactive file cache. The smallest figure over all levels and
 * hierarchies wins, and kNoLimit stands where none applies. The no-argument form reads the
 * machine's files unless a testing root is set.
 */
#include "CgroupMemory.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

namespace tessvale {
namespace {

// The largest value, so any real limit wins under std::min.
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

std::string testingRoot;
std::string testingMembership;

// Where one kind of hierarchy keeps its figures.
struct Hierarchy {
    const char* limit;
    const char* usage;
    const char* reclaimable;  // the key in memory.stat, counted over the group's whole subtree
};
constexpr Hierarchy kVersion2 = {"memory.max", "memory.current", "inactive_file"};
constexpr Hierarchy kVersion1 = {"memory.limit_in_bytes", "memory.usage_in_bytes",
                                 "total_inactive_file"};

// The number a control file holds; "max" is no limit. Nothing when the file is missing.
std::optional<std::uint64_t> ReadFigure(const std::string& path) {
    std::ifstream file(path);
    std::string word;
    if (!(file >> word)) {
        return std::nullopt;
    }
    if (word == "max") {
        return kNoLimit;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Rejects partly numeric words such as "12k", where end stops short, and values past 64 bits.
    if (error != std::errc() || end != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

std::uint64_t ReadStat(const std::string& path, const std::string& key) {
    std::ifstream file(path);
    std::string name;
    std::uint64_t value = 0;
    // A value that is no number stops the stream, so the key is then reported as 0.
    while (file >> name >> value) {
        if (name == key) {
            return value;
        }
    }
    return 0;
}

std::uint64_t LeftInGroup(const std::string& folder, const Hierarchy& kind) {
    const auto limit = ReadFigure(folder + "/" + kind.limit);
    // A missing or unreadable limit file counts as no limit, so that level cannot tighten the
    // result.
    if (!limit || *limit == kNoLimit) {
        return kNoLimit;
    }
    const std::uint64_t usage = ReadFigure(folder + "/" + kind.usage).value_or(0);
    const std::uint64_t reclaimable = ReadStat(folder + "/memory.stat", kind.reclaimable);
    // Both subtractions stop at zero: usage 100, reclaimable 30 and limit 80 give used 70 and 10
    // left.
    const std::uint64_t used = usage > reclaimable ? usage - reclaimable : 0;
    return *limit > used ? *limit - used : 0;
}

// The tightest figure from the group at path up to top, top included: in a container the
// top is often the container's own group.
std::uint64_t LeftInHierarchy(const std::string& top, std::string path, const Hierarchy& kind) {
    // A group outside our view of the tree ("/../x") is judged by the top alone.
    if (!path.starts_with('/') || (path + "/").find("/../") != std::string::npos) {
        path.clear();
    }
    // Stripped so that "/" becomes empty and the top is not read twice.
    while (path.ends_with('/')) {
        path.pop_back();
    }
    std::uint64_t left = kNoLimit;
    for (;;) {
        left = std::min(left, LeftInGroup(top + path, kind));
        if (path.empty()) {
            return left;
        }
        // Drops the last component: "/a/b" becomes "/a", then "", and the loop ends after reading
        // the top itself.
        path.resize(path.rfind('/'));
    }
}

bool NamesController(const std::string& controllers, const std::string& wanted) {
    std::istringstream list(controllers);
    std::string name;
    while (std::getline(list, name, ',')) {
        if (name == wanted) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::uint64_t CgroupMemoryLeft(const std::string& root, const std::string& membership) {
    std::istringstream lines(membership);
    std::string line;
    std::uint64_t left = kNoLimit;
    // Each line is "hierarchy-id:controllers:path"; v2's is "0::path".
    while (std::getline(lines, line)) {
        const auto first = line.find(':');
        // second stays npos when there is no first colon, so lines without two colons are skipped.
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (id == "0" && controllers.empty()) {
            left = std::min(left, LeftInHierarchy(root, path, kVersion2));
        } else if (NamesController(controllers, "memory")) {
            // A v1 memory hierarchy is looked for under root/memory.
            left = std::min(left, LeftInHierarchy(root + "/memory", path, kVersion1));
        }
    }
    return left;
}

std::uint64_t CgroupMemoryLeft() {
    // A nonempty testing root replaces both the mount and the membership.
    if (!testingRoot.empty()) {
        return CgroupMemoryLeft(testingRoot, testingMembership);
    }
    std::ifstream file("/proc/self/cgroup");
    const std::string membership{std::istreambuf_iterator<char>(file),
                                 std::istreambuf_iterator<char>()};
    return CgroupMemoryLeft("/sys/fs/cgroup", membership);
}

void SetCgroupTreeForTesting(std::string root, std::string membership) {
    testingRoot = std::move(root);
    testingMembership = std::move(membership);
}

}  // namespace tessvale
