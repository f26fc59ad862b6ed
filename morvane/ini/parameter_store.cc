#include "morvane/ini/parameter_store.h"

#include <cstddef>
#include <new>

#include "morvane/platform/populated_block.h"

namespace morvane {

namespace {

// The first chunk is small, so that a small file costs little (a run over thousands of small
// files holds all their images at once); each next one is twice as large up to the largest,
// so that a large file takes few calls and wastes at most the tail of one chunk. Chunks below
// kPopulated come from the heap: a call that sets pages up is worth it only for many pages.
constexpr std::size_t kFirstChunk = std::size_t{1} << 10;
constexpr std::size_t kPopulated = std::size_t{64} << 10;
constexpr std::size_t kLargestChunk = std::size_t{256} << 10;
// Blocks from this size on come from the heap: a section that keeps growing (an action that
// copies a setting of every section into one) leaves a trail of ever larger blocks that no
// later request fits, and the heap joins and reuses them or gives them back to the system.
constexpr std::size_t kFromHeap = std::size_t{64} << 10;
// Every block is aligned for any object, also where the heap promises less (32-bit builds).
constexpr std::align_val_t kAlignment{alignof(std::max_align_t)};
static_assert(kFromHeap <= kLargestChunk, "every block carved from a chunk fits in one");

}  // namespace

std::size_t ParameterStore::Rounded(std::size_t bytes) {
    constexpr std::size_t kAlign = alignof(std::max_align_t);
    if (bytes > static_cast<std::size_t>(-1) - kAlign) throw std::bad_alloc();
    return bytes == 0 ? kAlign : (bytes + kAlign - 1) / kAlign * kAlign;
}

ParameterStore::~ParameterStore() {
    for (void* block : heapBlocks_) ::operator delete(block, kAlignment);
    for (const Chunk& chunk : chunks_) {
        if (chunk.size >= kPopulated) {
            FreePopulatedBlock(chunk.data, chunk.size);
        } else {
            ::operator delete(chunk.data, kAlignment);
        }
    }
}

void* ParameterStore::AllocateOnHeap(std::size_t bytes) {
    void* block = ::operator new(Rounded(bytes), kAlignment);
    try {
        heapBlocks_.insert(block);
    } catch (...) {
        ::operator delete(block, kAlignment);
        throw;
    }
    return block;
}

void* ParameterStore::Allocate(std::size_t bytes) {
    const std::size_t size = Rounded(bytes);
    if (size >= kFromHeap) return AllocateOnHeap(size);
    if (const auto found = freed_.find(size); found != freed_.end() && !found->second.empty()) {
        void* block = found->second.back();
        found->second.pop_back();
        return block;
    }
    if (size > left_) {
        if (nextChunk_ == 0) nextChunk_ = kFirstChunk;
        // The rest of the current chunk is left; the new one is large enough for the block.
        std::size_t chunkSize = nextChunk_;
        while (chunkSize < size) chunkSize *= 2;
        chunks_.reserve(chunks_.size() + 1);
        char* data = static_cast<char*>(chunkSize >= kPopulated
                                            ? AllocatePopulatedBlock(chunkSize)
                                            : ::operator new(chunkSize, kAlignment, std::nothrow));
        if (data == nullptr) throw std::bad_alloc();
        chunks_.push_back({data, chunkSize});
        nextChunk_ = chunkSize < kLargestChunk ? chunkSize * 2 : kLargestChunk;
        chunkStart_ = data;
        next_ = data;
        left_ = chunkSize;
    }
    void* block = next_;
    next_ += size;
    left_ -= size;
    return block;
}

void ParameterStore::Deallocate(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (heapBlocks_.erase(block) != 0) {
        ::operator delete(block, kAlignment);
        return;
    }
    const std::size_t size = Rounded(bytes);
    if (!reuse_) return;
    // The last block carved goes back to the chunk's free end: a section that grows while it
    // is the newest keeps growing in place.
    if (static_cast<char*>(block) >= chunkStart_ && static_cast<char*>(block) + size == next_) {
        next_ -= size;
        left_ += size;
        return;
    }
    try {
        freed_[size].push_back(block);
    } catch (...) {
        // No memory to note it in: the block stays unused until the store goes.
    }
}

}  // namespace morvane
