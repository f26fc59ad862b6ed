/*
 * Checks what comes back from the packed entries on both sides of the lateness unit change, and
 * when pages are allocated and freed.
 */
#include "strellix/measure/send_time_details.h"

#include <gtest/gtest.h>

namespace strellix {
namespace {

TEST(SendTimeDetailsTest, FractionAndLatenessRoundTrip) {
    SendTimeDetails t;
    const struct {
        uint32_t fraction;
        uint64_t lateness, expected;
    } cases[] = {
        {0, 0, 0},
        {999, 1, 1},
        {1500, 2097151, 2097151},             // fraction cut to 999; the largest exact lateness
        {5, 2097152, 2097000},                // beyond: whole milliseconds
        {5, 12345678, 12346000},              // rounded to the nearest millisecond
        {5, 100000000000ull, 2097151000ull},  // beyond 35 minutes: 35 minutes
    };
    // A page holds 65,536 ids, so these ids lie in the second page, not at the start of the table.
    uint32_t id = 70000;
    for (const auto& c : cases) {
        ASSERT_TRUE(t.Store(id, c.fraction, c.lateness));
        const SendTimeDetails::Entry e = t.Get(id);
        EXPECT_EQ(e.fractionUs, c.fraction > 999 ? 999u : c.fraction) << c.lateness;
        EXPECT_EQ(e.latenessUs, c.expected) << c.lateness;
        ++id;
    }
}

TEST(SendTimeDetailsTest, MissingIdsReadAsZeroAndPagesAreFreed) {
    SendTimeDetails t;
    EXPECT_EQ(t.Get(5).latenessUs, 0u);
    EXPECT_FALSE(t.Store(SendTimeDetails::kCapacity, 1, 1));
    t.Store(1, 7, 7);
    // Ids 1 and 3 * kPageEntries lie in pages 0 and 3; the pages between take no memory.
    t.Store(SendTimeDetails::kPageEntries * 3, 7, 7);
    EXPECT_EQ(t.PagesInUse(), 2u);
    // The bound is the first id of page 1, so page 0 lies wholly below it.
    t.ReleaseBelow(SendTimeDetails::kPageEntries);
    EXPECT_EQ(t.PagesInUse(), 1u);
    EXPECT_EQ(t.Get(1).fractionUs, 0u);
    EXPECT_EQ(t.Get(SendTimeDetails::kPageEntries * 3).fractionUs, 7u);
    t.Clear();
    EXPECT_EQ(t.PagesInUse(), 0u);
}

}  // namespace
}  // namespace strellix
