#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tessvale {

// How many bytes one allocation may take before it would push the machine out of memory:
// the memory the system still has available, capped by the process's own limits and by
// what its control groups (a container's memory limit, say) still allow.
std::uint64_t AvailableMemoryBytes();

// True when an allocation of this many bytes can be expected to succeed. Small ones are
// taken on trust unless a test has set a figure.
bool FitsInMemory(std::uint64_t bytes);

// A block of at least bytes, aligned for transparent huge pages and marked for them, so that
// its first touch costs a few faults of 2 MB rather than one per 4 KB page. Freed with
// std::free; nullptr when there is no memory for it.
void* AllocateInHugePages(std::size_t bytes);

// Replaces the machine's figure (0 restores it): lets tests and the fuzzer reach the
// out-of-memory paths without allocating gigabytes.
void SetMemoryLimitForTesting(std::uint64_t bytes);

// Replaces the machine's figure with one worked out at each check (nullptr restores it): a
// test can take off what the program holds at that moment, as a real memory limit would.
void SetAvailableMemoryForTesting(std::function<std::uint64_t()> available);

}  // namespace tessvale
