/*
 * Exercises the send-time table at the edges of its ids, times and pages. Each test builds its own
 * table, so no entries carry over between them. The page test also passes a budget, to see that
 * the bytes charged follow the pages in use.
 */
#include "strellix/measure/send_time_table.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace strellix {
namespace {

constexpr uint32_t kCap = SendTimeTable::kCapacity;

TEST(SendTimeTableTest, StoresAndGetsTimesIncludingZero) {
    SendTimeTable table;
    int32_t ms = -1;
    EXPECT_FALSE(table.Get(5, &ms));
    // The -1 set above must survive, since a failed Get leaves its output alone.
    EXPECT_EQ(ms, -1);
    ASSERT_TRUE(table.Store(5, 0));
    ASSERT_TRUE(table.Get(5, &ms));
    EXPECT_EQ(ms, 0);
    ASSERT_TRUE(table.Store(5, 1234));  // a failed send's id is reused: overwritten
    ASSERT_TRUE(table.Get(5, &ms));
    EXPECT_EQ(ms, 1234);
    EXPECT_FALSE(table.Get(6, &ms));
}

TEST(SendTimeTableTest, IdsNearAndBeyondTheCapacity) {
    SendTimeTable table;
    struct Case {
        uint32_t id;
        // kCap - 65536 is the first id of the last of the 1,600 pages.
        bool hasEntry;
    } cases[] = {
        {0, true},     {kCap - 1, true},  {kCap - 65536, true},
        {kCap, false}, {kCap + 1, false}, {UINT32_MAX, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.Store(c.id, 77), c.hasEntry) << c.id;
        int32_t ms = -1;
        EXPECT_EQ(table.Get(c.id, &ms), c.hasEntry) << c.id;
        EXPECT_EQ(table.TakeForPlacement(c.id, &ms), c.hasEntry) << c.id;
        if (c.hasEntry) {
            EXPECT_EQ(ms, 77) << c.id;
        }
    }
    EXPECT_EQ(table.Capacity(), 104857600u);
}

TEST(SendTimeTableTest, ClampsTimesToTheEntryRange) {
    SendTimeTable table;
    int32_t ms = 0;
    table.Store(1, -5);
    ASSERT_TRUE(table.Get(1, &ms));
    EXPECT_EQ(ms, 0);
    // INT32_MAX is one above kMaxTime; stored uncut, its added 1 would give 0x80000000, which is
    // the taken bit with no time.
    table.Store(2, INT32_MAX);
    ASSERT_TRUE(table.Get(2, &ms));
    EXPECT_EQ(ms, SendTimeTable::kMaxTime);
}

TEST(SendTimeTableTest, PlacementIsTakenOnceAndKeepsTheSendTime) {
    SendTimeTable table;
    table.Store(42, 900);
    int32_t ms = 0;
    ASSERT_TRUE(table.TakeForPlacement(42, &ms));
    EXPECT_EQ(ms, 900);
    EXPECT_FALSE(table.TakeForPlacement(42, &ms));
    ASSERT_TRUE(table.Get(42, &ms));  // the reply arriving later still finds its send time
    EXPECT_EQ(ms, 900);
    table.Store(42, 950);  // a new send of the id may be placed again
    ASSERT_TRUE(table.TakeForPlacement(42, &ms));
    EXPECT_EQ(ms, 950);
}

TEST(SendTimeTableTest, OnlyPagesInUseCostAndClearingFreesThem) {
    MemoryBudget budget(uint64_t{1} << 30);
    SendTimeTable table(&budget);
    EXPECT_EQ(table.PagesInUse(), 0u);
    int32_t ms = 0;
    EXPECT_FALSE(table.Get(3, &ms));  // reading allocates nothing
    EXPECT_FALSE(table.TakeForPlacement(3, &ms));
    EXPECT_EQ(table.PagesInUse(), 0u);
    // Ids 1 and 2 share the first page, kPageEntries opens the second and kCap - 1 ends the last,
    // so four stores use three pages.
    table.Store(1, 1);
    table.Store(2, 2);
    table.Store(SendTimeTable::kPageEntries, 3);
    table.Store(kCap - 1, 4);
    EXPECT_EQ(table.PagesInUse(), 3u);
    // An entry takes 4 bytes, so this is 3 * 65,536 * 4 = 786,432 bytes.
    EXPECT_EQ(budget.Used(), 3u * SendTimeTable::kPageEntries * 4);

    // The bound lies one id inside the second page; that page stays, with the entry of
    // kPageEntries, because its other ids are not below the bound.
    table.ReleaseBelow(SendTimeTable::kPageEntries + 1);  // the first page only
    EXPECT_EQ(table.PagesInUse(), 2u);
    EXPECT_FALSE(table.Get(1, &ms));
    ASSERT_TRUE(table.Get(SendTimeTable::kPageEntries, &ms));
    EXPECT_EQ(ms, 3);

    table.Clear();
    EXPECT_EQ(table.PagesInUse(), 0u);
    EXPECT_EQ(budget.Used(), 0u);
    EXPECT_FALSE(table.Get(kCap - 1, &ms));
    EXPECT_FALSE(table.Get(SendTimeTable::kPageEntries, &ms));
    // Id 2 brings back the page that once held id 1, whose old time must not reappear.
    table.Store(2, 8);
    ASSERT_TRUE(table.Get(2, &ms));
    EXPECT_EQ(ms, 8);
    EXPECT_FALSE(table.Get(1, &ms));  // a page allocated again starts empty
}

}  // namespace
}  // namespace strellix
