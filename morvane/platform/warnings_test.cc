/*
 * Checks, through captured console output and scope counts, that strict warnings vanish outside
 * strict mode and that an inner scope's count starts at zero and is added to the outer one.
 */
#include "morvane/platform/warnings.h"

#include <gtest/gtest.h>

#include "morvane/platform/console.h"

namespace morvane {

namespace {

TEST(WarningsTest, StrictWarningsArePrintedAndCountedOnlyInStrictMode) {
    ConsoleCapture console;
    {
        const WarningScope lenient(false);
        EXPECT_FALSE(StrictChecksOn());
        StrictWarn("\nhidden");
        Warn("\nshown");
        EXPECT_EQ(lenient.Count(), 1u);
    }
    EXPECT_EQ(console.Text(), "\nshown");
    // Cleared so that the comparison at the end sees the strict half's output alone.
    console.Clear();
    {
        const WarningScope strict(true);
        EXPECT_TRUE(StrictChecksOn());
        StrictWarn("\nstrict");
        Warn("\nplain");
        EXPECT_EQ(strict.Count(), 2u);
    }
    EXPECT_FALSE(StrictChecksOn());
    EXPECT_EQ(console.Text(), "\nstrict\nplain");
}

TEST(WarningsTest, NestedScopesCountTheirOwnAndHandTheirCountOut) {
    ConsoleCapture console;
    const WarningScope outer(true);
    Warn("\na");
    {
        const WarningScope inner(false);
        EXPECT_EQ(inner.Count(), 0u);
        StrictWarn("\nnot in lenient scope");
        Warn("\nb");
        EXPECT_EQ(inner.Count(), 1u);
    }
    EXPECT_TRUE(StrictChecksOn());
    // One warning of its own and one handed out by the inner scope; the dropped strict warning
    // adds nothing.
    EXPECT_EQ(outer.Count(), 2u);
    EXPECT_EQ(console.Text(), "\na\nb");
}

}  // namespace

}  // namespace morvane
