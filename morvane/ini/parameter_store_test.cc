#include "morvane/ini/parameter_store.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace morvane {

namespace {

bool Aligned(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t) == 0;
}

TEST(ParameterStore, BlocksAreAlignedDisjointAndWritable) {
    ParameterStore store;
    std::vector<std::pair<char*, std::size_t>> blocks;
    // Sizes from one byte to more than a chunk, often enough that the store opens several
    // chunks and takes large blocks from the heap; the blocks not given back are freed with
    // the store.
    const std::pair<std::size_t, int> sizes[] = {{1, 20},    {24, 20},      {2352, 300},
                                                 {70000, 3}, {3u << 20, 2}, {100, 20}};
    for (const auto& [size, count] : sizes) {
        for (int i = 0; i < count; ++i) {
            char* block = static_cast<char*>(store.Allocate(size));
            ASSERT_TRUE(Aligned(block)) << size;
            std::memset(block, static_cast<int>(blocks.size() & 0x7F), size);
            blocks.emplace_back(block, size);
        }
    }
    // Every block still holds what was written to it: none overlaps another.
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const auto [block, size] = blocks[b];
        for (const std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
            ASSERT_EQ(block[at], static_cast<char>(b & 0x7F)) << b;
        }
    }
}

TEST(ParameterStore, BlocksGivenBackAreHandedOutAgain) {
    ParameterStore store;
    void* first = store.Allocate(2352);
    void* second = store.Allocate(2352);
    void* newest = store.Allocate(2352);
    // The newest block goes back to the free end of its chunk: the next request of any size
    // starts there.
    store.Deallocate(newest, 2352);
    EXPECT_EQ(store.Allocate(100), newest);
    // An older block is kept for the next request of its size.
    store.Deallocate(first, 2352);
    EXPECT_EQ(store.Allocate(2352), first);
    store.Deallocate(second, 2352);
    EXPECT_NE(store.Allocate(4704), second);
    EXPECT_EQ(store.Allocate(2352), second);
}

// Blocks from the heap side go back to the heap, never to the store's lists of blocks.
TEST(ParameterStore, HeapBlocksAreNotHandedOutAgainByTheStore) {
    ParameterStore store;
    void* carved = store.Allocate(2352);
    store.Allocate(24);  // so that `carved` is not the newest block
    void* onHeap = store.AllocateOnHeap(2352);
    ASSERT_TRUE(Aligned(onHeap));
    std::memset(onHeap, 1, 2352);
    store.Deallocate(onHeap, 2352);
    store.Deallocate(carved, 2352);
    EXPECT_EQ(store.Allocate(2352), carved);
    // A growing allocator takes its blocks from the heap side; any allocator of the store
    // gives them back.
    ParameterAllocator<std::uint64_t> growing(&store, true);
    std::uint64_t* block = growing.allocate(300);
    block[299] = 7;
    ParameterAllocator<std::uint64_t>(&store).deallocate(block, 300);
}

TEST(ParameterAllocator, VectorsGrowInTheStoreOrOnTheHeapWithout) {
    ParameterStore store;
    std::vector<std::uint64_t, ParameterAllocator<std::uint64_t>> inStore{
        ParameterAllocator<std::uint64_t>(&store)};
    std::vector<std::uint64_t, ParameterAllocator<std::uint64_t>> onHeap;
    for (std::uint64_t i = 0; i < 100000; ++i) {
        inStore.push_back(i);
        onHeap.push_back(i);
    }
    EXPECT_EQ(inStore, onHeap);
    EXPECT_EQ(inStore.get_allocator().Store(), &store);
    EXPECT_EQ(onHeap.get_allocator().Store(), nullptr);
    // Moving hands the storage and the store over.
    auto moved = std::move(inStore);
    EXPECT_EQ(moved.get_allocator().Store(), &store);
    EXPECT_EQ(moved.back(), 99999u);
}

}  // namespace

}  // namespace morvane
