#pragma once

// The memory a control group still lets this process have.

#include <cstdint>
#include <string>

namespace tessvale {

// The tightest "limit less usage" over every level from the process's own group up to the top
// of each hierarchy, in cgroup v2 (memory.max, memory.current) and v1 (memory.limit_in_bytes,
// memory.usage_in_bytes). File cache the kernel drops first (inactive_file) counts as free;
// MemAvailable counts more of the cache, so this figure errs on the side of less. UINT64_MAX
// where no limit applies. root is where the hierarchies are mounted; membership is the text
// of /proc/self/cgroup.
std::uint64_t CgroupMemoryLeft(const std::string& root, const std::string& membership);

// The same for this process, from /sys/fs/cgroup and /proc/self/cgroup.
std::uint64_t CgroupMemoryLeft();

// Puts a tree of control files at root, with membership as the process's, in place of the
// machine's (an empty root restores it), so tests can give the memory check limits of their own.
void SetCgroupTreeForTesting(std::string root, std::string membership);

}  // namespace tessvale
