#include "morvane/driver/unified_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane {

namespace {

std::string Diff(std::string_view a, std::string_view b, int context = 3) {
    return UnifiedDiff(SplitLines(a), SplitLines(b), "a", "b", context);
}

TEST(SplitLinesTest, LineFeedsEndLinesAndCarriageReturnsStay) {
    EXPECT_EQ(SplitLines(""), std::vector<std::string_view>{});
    EXPECT_EQ(SplitLines("x\r\ny\nlast"), (std::vector<std::string_view>{"x\r", "y", "last"}));
    EXPECT_EQ(SplitLines("\n\n"), (std::vector<std::string_view>{"", ""}));
    std::vector<std::string_view> lines{"kept"};
    AppendLines("a\r\nb", lines);
    EXPECT_EQ(lines, (std::vector<std::string_view>{"kept", "a\r", "b"}));
}

TEST(UnifiedDiffTest, HunksWithContext) {
    struct Case {
        const char* before;
        const char* after;
        int context;
        const char* diff;
    } cases[] = {
        {"a\nb\n", "a\nb\n", 3, ""},
        {"a\nb\nc\n", "a\nB\nc\n", 3, "\n--- a\n+++ b\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c"},
        // Only three lines of context; far apart changes make two hunks.
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n", "1\nX\n3\n4\n5\n6\n7\n8\n9\n10\nY\n12\n", 3,
         "\n--- a\n+++ b\n@@ -1,5 +1,5 @@\n 1\n-2\n+X\n 3\n 4\n 5\n@@ -8,5 +8,5 @@\n 8\n 9\n 10\n"
         "-11\n+Y\n 12"},
        // Close changes share one hunk.
        {"1\n2\n3\n4\n5\n", "X\n2\n3\n4\nY\n", 2,
         "\n--- a\n+++ b\n@@ -1,5 +1,5 @@\n-1\n+X\n 2\n 3\n 4\n-5\n+Y"},
        // Additions into an empty file and removals of everything: empty ranges.
        {"", "n\n", 3, "\n--- a\n+++ b\n@@ -0,0 +1,1 @@\n+n"},
        {"o\n", "", 3, "\n--- a\n+++ b\n@@ -1,1 +0,0 @@\n-o"},
        // A line end change is a changed line.
        {"k=1\n", "k=1\r\n", 0, "\n--- a\n+++ b\n@@ -1,1 +1,1 @@\n-k=1\n+k=1\r"},
        // Insertions in the middle keep the shortest script.
        {"a\nb\nc\nd\n", "a\nb\nnew\nc\nd\n", 1, "\n--- a\n+++ b\n@@ -2,2 +2,3 @@\n b\n+new\n c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Diff(c.before, c.after, c.context), c.diff) << c.before << "|" << c.after;
    }
}

// Applying the removed and added lines of the diff to the old text gives the new one, also for
// many scattered changes (beyond the shortest-script bound, the region is replaced whole).
TEST(UnifiedDiffTest, DiffRebuildsTheNewText) {
    for (int every : {1000, 3}) {
        std::string before;
        std::string after;
        for (int i = 0; i < 6000; ++i) {
            const std::string line = "line" + std::to_string(i);
            before += line + "\n";
            after += (i % every == 1 ? "changed" + std::to_string(i) : line) + "\n";
        }
        const std::string diff = Diff(before, after, 0);
        const std::vector<std::string_view> oldLines = SplitLines(before);
        std::vector<std::string> rebuilt;
        std::size_t at = 0;
        const std::string body = diff.substr(1);
        const std::vector<std::string_view> lines = SplitLines(body);
        for (std::size_t i = 2; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            if (line.substr(0, 2) == "@@") {
                const std::size_t start = std::stoul(std::string(line.substr(4)));
                const std::size_t count = std::stoul(std::string(line.substr(line.find(',') + 1)));
                const std::size_t upTo = count == 0 ? start : start - 1;
                while (at < upTo) rebuilt.emplace_back(oldLines[at++]);
            } else if (line[0] == '-') {
                ++at;
            } else if (line[0] == '+') {
                rebuilt.emplace_back(line.substr(1));
            }
        }
        while (at < oldLines.size()) rebuilt.emplace_back(oldLines[at++]);
        std::string text;
        for (const std::string& line : rebuilt) text += line + "\n";
        EXPECT_TRUE(text == after) << every;
    }
}

}  // namespace

}  // namespace morvane
