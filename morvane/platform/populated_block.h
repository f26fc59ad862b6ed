// Blocks of memory whose pages are set up in one call.
//
// Touching fresh memory page by page costs a fault for every page, which in a virtual machine
// costs far more than setting the pages up in one call. Where the system allows it (Linux), a
// block from AllocatePopulatedBlock comes with its pages in place; elsewhere it is ordinary
// heap memory. Either way the contents are unspecified (not necessarily zero).
#ifndef MORVANE_PLATFORM_POPULATED_BLOCK_H_
#define MORVANE_PLATFORM_POPULATED_BLOCK_H_

#include <cstddef>

namespace morvane {

// A block of `size` bytes (size > 0), aligned for any object, or nullptr when there is no
// memory for it.
void* AllocatePopulatedBlock(std::size_t size);
// Returns a block from AllocatePopulatedBlock; `size` is the size it was asked with.
void FreePopulatedBlock(void* block, std::size_t size) noexcept;

}  // namespace morvane

#endif  // MORVANE_PLATFORM_POPULATED_BLOCK_H_
