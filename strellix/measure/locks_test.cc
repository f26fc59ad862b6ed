/*
 * Checks the ranked locks from both sides: locks taken in rank order nest and keep threads apart,
 * while one taken out of order ends the process. The second half exists only in builds without
 * NDEBUG.
 */
#include "strellix/measure/locks.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace strellix {
namespace {

TEST(LocksTest, LocksInOrderNestAndExcludeEachOther) {
    Mutex registry(LockLevel::kRegistry);
    Mutex timing(LockLevel::kTiming);
    Mutex log(LockLevel::kLog);
    int guarded = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                MutexLock a(registry);
                MutexLock b(timing);
                MutexLock c(log);
                // A plain int, so two threads inside at once could lose an increment and leave the
                // total under 4 x 1000.
                ++guarded;
            }
            // Released in between: the same thread may start from any rank again.
            MutexLock c(log);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(guarded, 4000);
}

#ifndef NDEBUG
TEST(LocksDeathTest, TakingAnEarlierLockInsideALaterOneAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Mutex timing(LockLevel::kTiming);
    Mutex log(LockLevel::kLog);
    EXPECT_DEATH(
        {
            MutexLock inner(log);
            MutexLock outer(timing);
        },
        "lock order violated");
    // A different mutex of the same rank as timing: equal ranks abort too, so the order is strict.
    Mutex other(LockLevel::kTiming);
    EXPECT_DEATH(
        {
            MutexLock first(timing);
            MutexLock second(other);
        },
        "lock order violated");
}
#endif

}  // namespace
}  // namespace strellix
