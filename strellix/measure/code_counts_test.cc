/*
 * Checks that CodeCounts keeps codes apart, and that the sum stays exact when several threads fill
 * the table.
 */
#include "strellix/measure/code_counts.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace strellix {
namespace {

TEST(CodeCountsTest, CountsEachCodeIncludingNegativeAndColliding) {
    CodeCounts c;
    // 0 and 64 land in neighbouring or equal slots of the hash; both must stay apart.
    for (int32_t code : {3, 3, 0, -1, 64, 3, INT32_MIN}) c.Add(code);
    const std::map<int32_t, uint64_t> expected = {{INT32_MIN, 1}, {-1, 1}, {0, 1}, {3, 3}, {64, 1}};
    EXPECT_EQ(c.Counts(), expected);
    EXPECT_EQ(c.Total(), 7u);
    c.Reset();
    EXPECT_TRUE(c.Counts().empty());
}

TEST(CodeCountsTest, MoreCodesThanSlotsCountAsOverflowAndNothingIsLost) {
    CodeCounts c;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&c] {
            for (int32_t code = 0; code < 100; ++code) c.Add(code);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(c.Counts().size(), static_cast<size_t>(CodeCounts::kSlots));
    EXPECT_EQ(c.Total(), 400u);
    // Once full, the table takes no new code, so each of the 36 codes without a slot overflows in
    // all four threads: 4 * 36 = 144, and the other 256 of the 400 are in slots.
    EXPECT_EQ(c.Overflow(), 4u * (100 - CodeCounts::kSlots));
}

}  // namespace
}  // namespace strellix
