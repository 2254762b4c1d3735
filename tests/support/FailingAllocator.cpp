#include "FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace tessvale::testing {

bool allocationsFail = false;
std::size_t allocationsAsked = 0;

}  // namespace tessvale::testing

// Every form of new and delete, replaced together so that each block is made and freed by
// the same pair (malloc and free), whatever a sanitizer puts in their place otherwise.
namespace {

void* Allocate(std::size_t size) {
    ++tessvale::testing::allocationsAsked;
    if (tessvale::testing::allocationsFail) {
        return nullptr;
    }
    return std::malloc(size != 0 ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
    if (void* memory = Allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
