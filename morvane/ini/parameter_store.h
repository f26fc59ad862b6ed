// Where the parameters of an image's sections live.
//
// A file of a million settings has a million parameters in some ten thousand sections. Given
// one heap block each, the sections' parameters are first touched page by page, and those page
// faults cost a reading of such a file about a fifth of its time. The store carves the blocks
// instead from a few large blocks whose pages are set up in one call each
// (AllocatePopulatedBlock), one after the other, so a section read from a file is one piece of
// memory next to the section before it.
//
// A block given back (a section that grew or was destroyed) is kept and handed out again for
// the next request of the same size, so an action that grows many sections of one size by the
// same step uses the blocks freed by the sections before. Large blocks come from the heap
// (see parameter_store.cc). The store frees all its memory when it is destroyed, blocks not
// given back included; it must outlive every container that uses it.
//
// Thread safety: none; a store belongs to one image and so to one thread at a time.
#ifndef MORVANE_INI_PARAMETER_STORE_H_
#define MORVANE_INI_PARAMETER_STORE_H_

#include <cstddef>
#include <map>
#include <new>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace morvane {

class ParameterStore {
public:
    ParameterStore() = default;
    ~ParameterStore();
    ParameterStore(const ParameterStore&) = delete;
    ParameterStore& operator=(const ParameterStore&) = delete;

    // A block of `bytes` bytes aligned for any object; throws std::bad_alloc when there is no
    // memory left.
    void* Allocate(std::size_t bytes);
    // The same, always from the heap: for a section that grows after it was read. A block
    // carved from a chunk and given back is reused only for a block of its very size, which a
    // section growing step by step never asks for again; the heap joins neighbouring blocks
    // given back, so sections that grow one after the other reuse each other's old blocks.
    void* AllocateOnHeap(std::size_t bytes);
    // Takes back a block from Allocate or AllocateOnHeap of the same size.
    void Deallocate(void* block, std::size_t bytes) noexcept;
    // From now on blocks given back are dropped, not kept for reuse: the owner is being
    // destroyed and will ask for nothing more.
    void StopReuse() noexcept { reuse_ = false; }

private:
    struct Chunk {
        char* data;
        std::size_t size;
    };
    static std::size_t Rounded(std::size_t bytes);

    std::vector<Chunk> chunks_;
    char* chunkStart_ = nullptr;                       // the chunk blocks are carved from
    char* next_ = nullptr;                             // its free end
    std::size_t left_ = 0;                             // bytes free there
    std::size_t nextChunk_ = 0;                        // the size of the next chunk to take
    std::map<std::size_t, std::vector<void*>> freed_;  // blocks given back, by rounded size
    std::unordered_set<void*> heapBlocks_;             // blocks from the heap
    bool reuse_ = true;
};

// Allocates from a ParameterStore, or from the heap when it has none (a container made outside
// an image). Containers with allocators of different stores never exchange their storage.
template <typename T>
class ParameterAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    ParameterAllocator() noexcept = default;
    // With `growing`, blocks come from the store's heap side (ParameterStore::AllocateOnHeap).
    explicit ParameterAllocator(ParameterStore* store, bool growing = false) noexcept
        : store_(store), growing_(growing) {}
    template <typename U>
    ParameterAllocator(const ParameterAllocator<U>& other) noexcept
        : store_(other.Store()), growing_(other.Growing()) {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        if (store_ == nullptr) return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(growing_ ? store_->AllocateOnHeap(n * sizeof(T))
                                        : store_->Allocate(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept {
        if (store_ == nullptr) {
            ::operator delete(block);
        } else {
            store_->Deallocate(block, n * sizeof(T));
        }
    }

    ParameterStore* Store() const noexcept { return store_; }
    bool Growing() const noexcept { return growing_; }

    // Allocators of one store take back each other's blocks, whichever side they came from.
    template <typename U>
    bool operator==(const ParameterAllocator<U>& other) const noexcept {
        return store_ == other.Store();
    }

private:
    ParameterStore* store_ = nullptr;
    bool growing_ = false;
};

}  // namespace morvane

#endif  // MORVANE_INI_PARAMETER_STORE_H_
