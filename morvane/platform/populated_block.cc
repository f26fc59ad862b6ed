#include "morvane/platform/populated_block.h"

#include <cstddef>
#include <new>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace morvane {

#if defined(_WIN32) || !defined(MAP_POPULATE)

// No call that sets pages up ahead: the heap is as good as anything else (aligned for any
// object, which a 32-bit heap does not promise by itself).
void* AllocatePopulatedBlock(std::size_t size) {
    return ::operator new (size, std::align_val_t{alignof(std::max_align_t)}, std::nothrow);
}

void FreePopulatedBlock(void* block, std::size_t /*size*/) noexcept {
    ::operator delete (block, std::align_val_t{alignof(std::max_align_t)});
}

#else

void* AllocatePopulatedBlock(std::size_t size) {
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void FreePopulatedBlock(void* block, std::size_t size) noexcept {
    if (block != nullptr) munmap(block, size);
}

#endif

}  // namespace morvane
