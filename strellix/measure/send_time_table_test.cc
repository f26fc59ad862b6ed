#include "strellix/measure/send_time_table.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "strellix/measure/send_time_details.h"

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
    table.Store(1, 1);
    table.Store(2, 2);
    table.Store(SendTimeTable::kPageEntries, 3);
    table.Store(kCap - 1, 4);
    EXPECT_EQ(table.PagesInUse(), 3u);
    EXPECT_EQ(budget.Used(), 3u * SendTimeTable::kPageBytesHeld);
    EXPECT_EQ(table.BytesHeld(), 3u * SendTimeTable::kPageBytesHeld);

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
    table.Store(2, 8);
    ASSERT_TRUE(table.Get(2, &ms));
    EXPECT_EQ(ms, 8);
    EXPECT_FALSE(table.Get(1, &ms));  // a page allocated again starts empty
}

// What happens to one id, in order: 'S' stored, 'A' answered with an order, 'N' answered
// without one, 'E' its order ended (first event measured, or killed or filled).
void Apply(SendTimeTable& table, uint32_t id, const char* steps) {
    for (const char* step = steps; *step != '\0'; ++step) {
        switch (*step) {
            case 'S':
                table.Store(id, 5);
                break;
            case 'A':
                table.MarkAnswered(id, true);
                break;
            case 'N':
                table.MarkAnswered(id, false);
                break;
            case 'E':
                table.EndOrder(id);
                break;
        }
    }
}

TEST(SendTimeTableTest, APageGoesOnceEverySendOnItIsFinishedAndTheSenderHasLeftIt) {
    constexpr uint32_t kNext = SendTimeTable::kPageEntries;  // the first id of page 1
    struct Case {
        const char* steps;  // of id 7, the other ids of page 0 being finished
        bool orderEvents;
        bool pageKept;
    } cases[] = {
        {"SAE", true, false},   {"SEA", true, false},  // reply and first event in either order
        {"SN", true, false},    {"SA", true, true},    // an order still to be placed
        {"SE", true, true},     {"S", true, true},     // the reply still awaited
        {"SAEEA", true, false}, {"SAES", true, true},  // a retried id is open again
        {"SA", false, false},   {"SN", false, false},  // no order events: the reply suffices
        {"S", false, true},     {"", true, false},     // never stored: nothing awaited
        {"A", true, false},     {"SAS", true, true},
    };
    for (const Case& c : cases) {
        MemoryBudget budget(uint64_t{1} << 30);
        SendTimeDetails details(&budget);
        SendTimeTable table(&budget, &details);
        table.BeginRun(1, c.orderEvents);
        for (uint32_t id : {1u, 2u, kNext - 1}) {
            table.Store(id, 1);
            details.Store(id, 1, 0);
            table.MarkAnswered(id, false);
        }
        Apply(table, 7, c.steps);
        EXPECT_EQ(table.PagesInUse(), 1u) << c.steps;  // the sender's page stays
        table.Store(kNext, 9);
        details.Store(kNext, 1, 0);
        EXPECT_EQ(table.PagesInUse(), c.pageKept ? 2u : 1u) << c.steps << " " << c.orderEvents;
        EXPECT_EQ(details.PagesInUse(), c.pageKept ? 2u : 1u) << c.steps;
        int32_t ms = 0;
        EXPECT_EQ(table.Get(1, &ms), c.pageKept) << c.steps;
        const size_t pages = c.pageKept ? 2 : 1;
        EXPECT_EQ(budget.Used(),
                  pages * (SendTimeTable::kPageBytesHeld + SendTimeDetails::kPageEntries * 4))
            << c.steps;
        // What was still awaited finishes the page later, as soon as it comes.
        table.MarkAnswered(7, false);
        EXPECT_EQ(table.PagesInUse(), 1u) << c.steps;
        EXPECT_EQ(details.PagesInUse(), 1u) << c.steps;
    }
}

TEST(SendTimeTableTest, ALeftPageGoesWhenItsLastSendFinishes) {
    SendTimeTable table;
    table.BeginRun(10, true);
    table.Store(10, 1);
    table.Store(11, 1);
    table.Store(SendTimeTable::kPageEntries + 3, 2);  // the sender moves on
    table.MarkAnswered(10, false);
    table.MarkAnswered(11, true);
    EXPECT_EQ(table.PagesInUse(), 2u);
    table.MarkAnswered(11, true);  // a repeated mark changes nothing
    EXPECT_EQ(table.PagesInUse(), 2u);
    int32_t ms = 0;
    ASSERT_TRUE(table.TakeForPlacement(11, &ms));  // measured before the order ends
    table.EndOrder(11);
    EXPECT_EQ(table.PagesInUse(), 1u);
    EXPECT_FALSE(table.Get(11, &ms));
    table.EndOrder(11);  // late marks of a page already given back do nothing
    table.MarkAnswered(10, false);
    EXPECT_EQ(table.PagesInUse(), 1u);
    // The sender's own page goes only once it leaves it, or at the next run's start.
    table.MarkAnswered(SendTimeTable::kPageEntries + 3, false);
    EXPECT_EQ(table.PagesInUse(), 1u);
    table.BeginRun(3 * SendTimeTable::kPageEntries, true);
    EXPECT_EQ(table.PagesInUse(), 0u);
}

TEST(SendTimeTableTest, ARunStartFinishesTheEarlierIdsOnItsFirstPage) {
    // Without order statistics the table is not cleared at Start: sends of the earlier run
    // below the first id, never to be measured again, must not hold the page.
    SendTimeTable table;
    table.BeginRun(1, true);
    table.Store(100, 1);
    table.Store(101, 1);
    table.MarkAnswered(101, true);
    table.BeginRun(102, false);
    table.Store(102, 2);
    table.MarkAnswered(102, false);
    table.Store(SendTimeTable::kPageEntries, 3);
    EXPECT_EQ(table.PagesInUse(), 1u);
}

TEST(SendTimeTableTest, IdsBeyondTheCapacityAreNeverOpen) {
    SendTimeTable table;
    table.BeginRun(kCap - 1, true);
    ASSERT_TRUE(table.Store(kCap - 1, 1));
    EXPECT_FALSE(table.Store(kCap, 1));
    table.MarkAnswered(kCap, false);
    table.EndOrder(UINT32_MAX);
    table.MarkAnswered(kCap - 1, true);
    table.EndOrder(kCap - 1);
    EXPECT_EQ(table.PagesInUse(), 1u);  // the sender's page
    table.BeginRun(kCap, true);
    EXPECT_EQ(table.PagesInUse(), 0u);
}

}  // namespace
}  // namespace strellix
