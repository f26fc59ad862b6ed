/*
 * Checks the order of replacement and the cases where marks and arguments differ in number.
 */
#include "morvane/platform/placeholders.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(Placeholders, ReplacesInOrderAndInterpretsNothingElse) {
    EXPECT_EQ(SubstitutePlaceholders("[%s] to [%s]. [%s]", {"a", "b", "b"}), "[a] to [b]. [b]");
    // The argument's own "%s" survives, because only the pattern is searched.
    EXPECT_EQ(SubstitutePlaceholders("x=%s;", {"%s %d %n"}), "x=%s %d %n;");
    EXPECT_EQ(SubstitutePlaceholders("%s%s", {"1"}), "1%s");
    EXPECT_EQ(SubstitutePlaceholders("none", {"spare"}), "none");
    EXPECT_EQ(SubstitutePlaceholders("%d %", {}), "%d %");
}

}  // namespace
}  // namespace morvane
