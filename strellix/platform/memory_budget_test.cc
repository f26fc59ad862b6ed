// The run tables' memory budget: when it turns short, and the limit the environment sets.
#include "strellix/platform/memory_budget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace strellix {
namespace {

// Charges reach exactly 1000, then 1001, which sets the flag; going back to 1000 does not clear it
// until Rearm compares again.
TEST(MemoryBudgetTest, ShortOncePastTheLimitUntilRearmedBelowIt) {
    MemoryBudget budget(1000);
    budget.Charge(600);
    budget.Charge(400);
    EXPECT_FALSE(budget.Short()) << "at the limit is not past it";
    budget.Charge(1);
    EXPECT_TRUE(budget.Short());
    budget.Release(1);
    EXPECT_TRUE(budget.Short()) << "stays short until the next run rearms it";
    budget.Rearm();
    EXPECT_FALSE(budget.Short());
    EXPECT_EQ(budget.Used(), 1000u);

    // Rearm now compares the 1000 bytes still charged with 500.
    budget.SetLimit(500);
    budget.Rearm();
    EXPECT_TRUE(budget.Short()) << "a run that starts past the limit is short at once";

    MemoryBudget failed(1000);
    failed.MarkShort();
    EXPECT_TRUE(failed.Short());
    EXPECT_EQ(failed.Used(), 0u);
}

// An empty value removes the variable on Windows and leaves it empty elsewhere;
// LimitFromEnvironment treats both as unset.
void SetLimitVariable(const char* value) {
#ifdef _WIN32
    _putenv_s("STRELLIX_MEMORY_LIMIT_MB", value);
#else
    setenv("STRELLIX_MEMORY_LIMIT_MB", value, 1);
#endif
}

TEST(MemoryBudgetTest, LimitFromTheEnvironmentOrHalfTheUsableMemory) {
    // Clears any inherited value, so that `fromSystem` is the fallback the rejected cases below
    // must return.
    SetLimitVariable("");
    const uint64_t fromSystem = DefaultMemoryLimit();
    EXPECT_GE(fromSystem, uint64_t{64} << 20);
    if (sizeof(void*) == 4) {
        // Half of a full 4 GiB address space is 2048 MiB.
        EXPECT_LE(fromSystem, uint64_t{2048} << 20);
    }

    struct Case {
        const char* value;
        uint64_t limit;
    };
    // Zero, a sign that wraps, trailing text and a number beyond 64 bits are each rejected whole,
    // not cut down to a usable part.
    const Case cases[] = {
        {"64", uint64_t{64} << 20}, {"1", uint64_t{1} << 20}, {"0", fromSystem},
        {"-5", fromSystem},         {"12x", fromSystem},      {"99999999999999999999", fromSystem},
    };
    for (const Case& c : cases) {
        SetLimitVariable(c.value);
        EXPECT_EQ(DefaultMemoryLimit(), c.limit) << c.value;
    }
    SetLimitVariable("");
}

}  // namespace
}  // namespace strellix
