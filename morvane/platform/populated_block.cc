#include "morvane/platform/populated_block.h"

#include <cstdlib>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace morvane {

#if defined(_WIN32) || !defined(MAP_POPULATE)

// No call that sets pages up ahead: the heap is as good as anything else.
void* AllocatePopulatedBlock(std::size_t size) { return std::malloc(size); }

void FreePopulatedBlock(void* block, std::size_t /*size*/) noexcept { std::free(block); }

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
