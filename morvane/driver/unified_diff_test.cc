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

// The probe comes to the search's own answer on the bound (a replaced line is two
// differences), and from the first lines alone it answers that or "unknown", never the other.
TEST(UnifiedDiffTest, ProbeOfTheSearchAgreesWithIt) {
    for (const int replaced : {1, 499, 500, 501, 700}) {
        std::vector<std::string> a;
        std::vector<std::string> b;
        for (int i = 0; i < replaced; ++i) {
            a.push_back("old" + std::to_string(i));
            b.push_back("new" + std::to_string(i));
            if (i + 1 == replaced) break;
            for (int same = 0; same < 4; ++same) {
                a.push_back("same" + std::to_string(i) + "." + std::to_string(same));
                b.push_back(a.back());
            }
        }
        const std::vector<std::string_view> oldLines(a.begin(), a.end());
        const std::vector<std::string_view> newLines(b.begin(), b.end());
        // The whole region replaced shows no unchanged line between its changes.
        const bool searched = UnifiedDiff(oldLines, newLines, "a", "b", 0).find("\n-old0\n+new0") !=
                              std::string::npos;
        EXPECT_EQ(searched, 2 * replaced <= kMostDiffDifferences) << replaced;
        const DiffSearch answer = searched ? DiffSearch::kWithin : DiffSearch::kBeyond;
        for (const std::size_t known :
             {std::size_t{0}, std::size_t{10}, std::size_t{1500}, std::size_t{2500}, a.size()}) {
            SCOPED_TRACE(std::to_string(replaced) + " replaced, " + std::to_string(known) +
                         " known");
            const DiffSearch probe = ProbeDiffSearch(oldLines.data(), known, oldLines.size(),
                                                     newLines.data(), known, newLines.size());
            EXPECT_TRUE(probe == answer || probe == DiffSearch::kUnknown);
            if (known == a.size()) {
                EXPECT_EQ(probe, answer);
            }
        }
    }
}

}  // namespace

}  // namespace morvane
