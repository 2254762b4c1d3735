#include "SystemMemory.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "CgroupMemory.h"

namespace tessvale {
namespace {

std::uint64_t testingLimit = 0;
std::function<std::uint64_t()> testingAvailable;

// MemAvailable counts the page cache the kernel can drop, which plain free memory does not.
std::uint64_t MemAvailableFromProc() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit) {
        if (key == "MemAvailable:") {
            return kib * 1024;
        }
    }
    return 0;
}

std::uint64_t ResourceLimit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return limit.rlim_cur;
}

}  // namespace

std::uint64_t AvailableMemoryBytes() {
    if (testingAvailable) {
        return testingAvailable();
    }
    if (testingLimit != 0) {
        return testingLimit;
    }
    std::uint64_t available = MemAvailableFromProc();
    if (available == 0) {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        available = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
    }
    return std::min(
        {available, ResourceLimit(RLIMIT_AS), ResourceLimit(RLIMIT_DATA), CgroupMemoryLeft()});
}

bool FitsInMemory(std::uint64_t bytes) {
    // Asking the system costs a dozen file reads; below a few megabytes an allocation that
    // fails says so itself, and the answer could not be trusted that closely anyway.
    constexpr std::uint64_t kWorthAsking = std::uint64_t(8) << 20;
    if (bytes < kWorthAsking && testingLimit == 0 && !testingAvailable) {
        return true;
    }
    return bytes <= AvailableMemoryBytes();
}

void* AllocateInHugePages(std::size_t bytes) {
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    void* memory = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
    if (memory != nullptr) {
        ::madvise(memory, bytes, MADV_HUGEPAGE);
    }
    return memory;
}

void SetMemoryLimitForTesting(std::uint64_t bytes) {
    testingLimit = bytes;
}

void SetAvailableMemoryForTesting(std::function<std::uint64_t()> available) {
    testingAvailable = std::move(available);
}

}  // namespace tessvale
