/*
 * Checks how CgroupMemoryLeft, and the memory check built on it, turn a cgroup tree into the bytes
 * a process has left. Each case writes a fake control-file tree into a fresh temporary folder and
 * names the process's groups with a membership text of "id:controllers:path" lines. The first test
 * calls the function directly. The second points the whole program at the fake tree with
 * SetCgroupTreeForTesting, then reads AvailableMemoryBytes and FitsInMemory. It resets the tree
 * after each case so that later code reads the machine's own tree again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "CgroupMemory.h"
#include "SystemMemory.h"
#include "TempDir.h"

namespace tessvale {
namespace {

using testing::TempDir;

// Expected when no level sets a limit, for example when memory.max reads max at every level or no
// control file exists at all.
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// A fake /sys/fs/cgroup: each entry is a control file below the root and its text.
using Tree = std::vector<std::pair<std::string, std::string>>;

void Write(const TempDir& root, const Tree& tree) {
    for (const auto& [path, text] : tree) {
        const auto file = root.path() / path;
        std::filesystem::create_directories(file.parent_path());
        // Each file ends with a newline, the way real control files do, so the reader must cope
        // with the trailing newline.
        std::ofstream(file) << text << "\n";
    }
}

// Each call gets its own temporary root, so no case sees files written for another.
std::uint64_t LeftIn(const Tree& tree, const std::string& membership) {
    TempDir root;
    Write(root, tree);
    return CgroupMemoryLeft(root.path().string(), membership);
}

TEST(CgroupMemory, TheTightestLevelCounts) {
    const std::string v2 = "0::/user.slice/app\n";
    // Only the memory line counts in v1; one case gives the cpu line's group a limit of 1, and
    // that limit must be ignored.
    const std::string v1 = "12:cpu,cpuacct:/x\n4:memory:/docker/abc\n";
    struct Case {
        const char* what;
        Tree tree;
        std::string membership;
        std::uint64_t left;
    } cases[] = {
        {"v2: the parent's limit is the tighter",
         {{"user.slice/app/memory.max", "9000"},
          {"user.slice/app/memory.current", "1000"},
          {"user.slice/memory.max", "5000"},
          {"user.slice/memory.current", "4000"}},
         v2,
         1000},
        {"v2: max everywhere is no limit",
         {{"user.slice/app/memory.max", "max"}, {"user.slice/memory.max", "max"}},
         v2,
         kNoLimit},
        {"v2: the top itself, as a container sees its own group",
         {{"memory.max", "8000"}, {"memory.current", "3000"}},
         "0::/\n",
         5000},
        {"v2: usage above the limit leaves nothing",
         {{"user.slice/app/memory.max", "1000"}, {"user.slice/app/memory.current", "1200"}},
         v2,
         0},
        {"v2: file cache the kernel can drop is free",
         {{"user.slice/app/memory.max", "1000"},
          {"user.slice/app/memory.current", "900"},
          {"user.slice/app/memory.stat", "anon 500\nactive_file 100\ninactive_file 300"}},
         v2,
         400},
        {"v1: the memory hierarchy, with its cache",
         {{"memory/docker/abc/memory.limit_in_bytes", "7000"},
          {"memory/docker/abc/memory.usage_in_bytes", "2000"},
          {"memory/docker/abc/memory.stat", "cache 900\ntotal_inactive_file 500"},
          {"memory/memory.limit_in_bytes", "9223372036854771712"},
          {"memory/memory.usage_in_bytes", "2500"},
          {"cpu/x/memory.limit_in_bytes", "1"}},
         v1,
         5500},
        {"v1 and v2 side by side: the smaller",
         {{"memory/docker/abc/memory.limit_in_bytes", "7000"},
          {"memory/docker/abc/memory.usage_in_bytes", "2000"},
          {"user.slice/app/memory.max", "3000"},
          {"user.slice/app/memory.current", "1000"}},
         v1 + v2,
         2000},
        {"a group outside our view: the top alone",
         {{"memory.max", "6000"}, {"memory.current", "1000"}, {"x/memory.max", "10"}},
         "0::/../x\n",
         5000},
        {"no control files", {}, v2 + v1, kNoLimit},
        {"nothing to go by", {{"memory.max", "10"}}, "", kNoLimit},
    };
    // Worked: the first case leaves min(9000-1000, 5000-4000) = 1000. The stat case leaves
    // 1000-900 plus inactive_file 300 = 400, with active_file not counted. The v1 case leaves
    // 7000-2000 plus total_inactive_file 500 = 5500, with cache 900 ignored. The side-by-side case
    // takes min(5000, 3000-1000) = 2000.
    for (const Case& c : cases) {
        EXPECT_EQ(LeftIn(c.tree, c.membership), c.left) << c.what;
    }
}

// Limits far below what this machine has, so the figure can only come from the group.
TEST(CgroupMemory, CapsTheMemoryCheck) {
    constexpr std::uint64_t MiB = std::uint64_t(1) << 20;
    // If the machine itself had 200 MiB or less left, its own figure could be the smaller one and
    // hide the group's.
    ASSERT_GT(AvailableMemoryBytes(), 200 * MiB) << "the machine itself leaves too little";
    struct Case {
        const char* what;
        Tree tree;
        std::string membership;
        std::uint64_t left;
    } cases[] = {
        {"v2, the process's own group",
         {{"app/memory.max", std::to_string(100 * MiB)},
          {"app/memory.current", std::to_string(36 * MiB)}},
         "0::/app\n",
         64 * MiB},
        {"v2, a parent's limit",
         {{"app/memory.max", "max"},
          {"memory.max", std::to_string(150 * MiB)},
          {"memory.current", std::to_string(50 * MiB)}},
         "0::/app\n",
         100 * MiB},
        {"v1, its cache counted free",
         {{"memory/c/memory.limit_in_bytes", std::to_string(80 * MiB)},
          {"memory/c/memory.usage_in_bytes", std::to_string(60 * MiB)},
          {"memory/c/memory.stat", "total_inactive_file " + std::to_string(10 * MiB)}},
         "3:memory:/c\n",
         30 * MiB},
        {"a group with nothing left",
         {{"memory.max", "4096"}, {"memory.current", "8192"}},
         "0::/\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        Write(root, c.tree);
        SetCgroupTreeForTesting(root.path().string(), c.membership);
        EXPECT_EQ(AvailableMemoryBytes(), c.left);
        // Asking for 9 MiB more than is left must fail, which shows that the group's figure
        // reaches FitsInMemory as well.
        EXPECT_EQ(FitsInMemory(c.left + 9 * MiB), false);
        // The reset runs inside the loop, before root's folder is removed at the end of the
        // iteration; EXPECT failures don't stop the loop, so the reset always runs.
        SetCgroupTreeForTesting({}, {});
    }
    EXPECT_GT(AvailableMemoryBytes(), 200 * MiB) << "the machine's own tree once more";
}

}  // namespace
}  // namespace tessvale
