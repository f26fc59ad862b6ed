#include "morvane/platform/warnings.h"

#include <gtest/gtest.h>

#include "morvane/platform/console.h"

namespace {

TEST(WarningsTest, StrictWarningsArePrintedAndCountedOnlyInStrictMode) {
    morvane::ConsoleCapture console;
    {
        const morvane::WarningScope lenient(false);
        EXPECT_FALSE(morvane::StrictChecksOn());
        morvane::StrictWarn("\nhidden");
        morvane::Warn("\nshown");
        EXPECT_EQ(lenient.Count(), 1u);
    }
    EXPECT_EQ(console.Text(), "\nshown");
    console.Clear();
    {
        const morvane::WarningScope strict(true);
        EXPECT_TRUE(morvane::StrictChecksOn());
        morvane::StrictWarn("\nstrict");
        morvane::Warn("\nplain");
        EXPECT_EQ(strict.Count(), 2u);
    }
    EXPECT_FALSE(morvane::StrictChecksOn());
    EXPECT_EQ(console.Text(), "\nstrict\nplain");
}

TEST(WarningsTest, NestedScopesCountTheirOwnAndHandTheirCountOut) {
    morvane::ConsoleCapture console;
    const morvane::WarningScope outer(true);
    morvane::Warn("\na");
    {
        const morvane::WarningScope inner(false);
        EXPECT_EQ(inner.Count(), 0u);
        morvane::StrictWarn("\nnot in lenient scope");
        morvane::Warn("\nb");
        EXPECT_EQ(inner.Count(), 1u);
    }
    EXPECT_TRUE(morvane::StrictChecksOn());
    EXPECT_EQ(outer.Count(), 2u);
    EXPECT_EQ(console.Text(), "\na\nb");
}

}  // namespace
