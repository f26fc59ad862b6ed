/*
 * Pins the generator to known draws, checks its range and shows that threads don't disturb each
 * other. Each case seeds first, because the state lives as long as the thread and would otherwise
 * carry over from the case before.
 */
#include "strellix/platform/crt_random.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace strellix::platform {
namespace {

std::vector<int> Draw(int count) {
    std::vector<int> draws;
    for (int i = 0; i < count; ++i) draws.push_back(Rand());
    return draws;
}

TEST(CrtRandomTest, SeedsGiveTheClassicSequences) {
    Srand(1);
    // From seed 1 the first state is 214013 + 2531011 = 2745024, and its bits above the low 16
    // give 41.
    EXPECT_EQ(Draw(5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
    Srand(12345);
    EXPECT_EQ(Draw(5), (std::vector<int>{7584, 19164, 25795, 22125, 5828}));
}

TEST(CrtRandomTest, DrawsStayWithin15Bits) {
    Srand(987654321);
    for (int i = 0; i < 100000; ++i) {
        int r = Rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

TEST(CrtRandomTest, EachThreadHasItsOwnState) {
    Srand(12345);
    EXPECT_EQ(Rand(), 7584);
    std::vector<int> other;
    std::thread worker([&other] {
        other = Draw(3);  // never seeded: starts as if seeded with 1
        Srand(777);
        Draw(1000);
    });
    worker.join();
    EXPECT_EQ(other, (std::vector<int>{41, 18467, 6334}));
    // These are the second and third draws for seed 12345, so the worker's seeding and its 1000
    // draws left this thread's sequence where it was.
    EXPECT_EQ(Draw(2), (std::vector<int>{19164, 25795}));
}

}  // namespace
}  // namespace strellix::platform
