#include "morvane/driver/file_change.h"

#include <gtest/gtest.h>

#include <string>

#include "morvane/driver/unified_diff.h"

namespace morvane {

namespace {

const char* const kStamp =
    ";\r\n; The date and time to convert a settings file: 20260101/120000\r\n;\r\n";

TEST(FileChangeTest, StampLinesAreLeftOut) {
    const std::string converted = std::string(kStamp) + "\r\n[A]\r\nk=1\r\n";
    // A later conversion of the converted file differs only in its stamp.
    std::string again = converted;
    again.replace(again.find("20260101/120000"), 15, "20261231/235959");
    EXPECT_EQ(ChangeOf(converted, again, "in", "out"), "");
    // A lone ";" that is not part of the stamp is content.
    EXPECT_EQ(ChangeOf(";\n[A]\n;\n", std::string(kStamp) + "[A]\n;\n", "in", "out"),
              "\n--- in\n+++ out\n@@ -1,3 +1,2 @@\n-;\n [A]\n ;");
    // A file with a byte-order mark keeps it: the stamp after it is still a stamp.
    EXPECT_EQ(ChangeOf("\xEF\xBB\xBF" + converted, "\xEF\xBB\xBF" + again, "in", "out"), "");
}

// Only the three lines on top, as the writer places them, are the stamp: the same words in a
// value or a comment anywhere else are content, and so is a stamp of another form.
TEST(FileChangeTest, TheStampsWordsElsewhereAreContent) {
    const std::string phrase = "The date and time to convert a settings file: 1/2";
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"a setting whose value holds the words is removed", "[A]\r\nnote=" + phrase + "\r\n",
         std::string(kStamp) + "[A]\r\n"},
        {"a comment of the words is removed", "[A]\r\n; " + phrase + "\r\n",
         std::string(kStamp) + "[A]\r\n"},
        {"a stamp not on top is removed", "[A]\r\n" + std::string(kStamp),
         std::string(kStamp) + "[A]\r\n"},
        {"a date line without its ';' lines is removed", "; " + phrase + "\r\n[A]\r\n",
         std::string(kStamp) + "[A]\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(ChangeOf(c.before, c.after, "in", "out"), "");
    }
}

TEST(FileChangeTest, ChangesBeyondTheStampShow) {
    const std::string before = "[A]\r\nk=1\r\n";
    const std::string after = std::string(kStamp) + "\r\n[A]\r\nk=2\r\n";
    EXPECT_EQ(ChangeOf(before, after, "in.ini", "out.ini"),
              "\n--- in.ini\n+++ out.ini\n@@ -1,2 +1,3 @@\n+\r\n [A]\r\n-k=1\r\n+k=2\r");
}

// The converted text arrives in pieces of any size, the original is read in pieces of any
// size, the changes lie anywhere: the answer and the diff are those of the whole texts (the
// diff of all their lines), line numbers included.
TEST(FileChangeTest, PiecesGiveTheWholeTextsAnswer) {
    for (const int changed : {0, 1, 3, 20, 36, 38, 39}) {
        std::string before;
        std::string body;
        for (int i = 0; i < 40; ++i) {
            const std::string line = "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
            before += line;
            body += i == changed ? "k=changed\r\n" : line;
            if (i == 30) body += "added\r\n";
        }
        const std::string after = kStamp + body;
        const std::string whole = UnifiedDiff(SplitLines(before), SplitLines(body), "a", "b");
        ASSERT_NE(whole, "");
        for (const std::size_t piece : {1u, 3u, 7u, 64u}) {
            for (const bool wantDiff : {false, true}) {
                SCOPED_TRACE(std::to_string(changed) + " " + std::to_string(piece) +
                             (wantDiff ? " with diff" : ""));
                std::string_view rest = before;
                FileChange change(
                    [&rest](char* buffer, std::size_t size) {
                        const std::size_t got = rest.substr(0, 5).copy(buffer, size);
                        rest.remove_prefix(got);
                        return got;
                    },
                    wantDiff);
                bool more = true;
                for (std::size_t at = 0; at < after.size() && more; at += piece) {
                    more = change.AddConverted(std::string_view(after).substr(at, piece));
                }
                EXPECT_EQ(more, wantDiff);  // without a diff the writer may stop at the change
                EXPECT_TRUE(change.Finish());
                EXPECT_EQ(change.Diff("a", "b"), wantDiff ? whole : "");
            }
        }
    }
}

TEST(FileChangeTest, EqualTextsAndTextsThatEndDifferently) {
    const std::string body = "[A]\r\nk=1\r\n";
    const struct {
        std::string before;
        std::string after;
        bool changed;
    } cases[] = {
        {body, kStamp + body, false},
        {"", kStamp, false},
        {"\xEF\xBB\xBF", kStamp, false},
        {body + "extra\r\n", kStamp + body, true},
        {body, kStamp + body + "extra\r\n", true},
        {"[A]\r\nk=1\r", std::string(kStamp) + "[A]\r\nk=1\r\n", false},  // lines, not bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(!ChangeOf(c.before, c.after, "a", "b").empty(), c.changed);
    }
}

}  // namespace

}  // namespace morvane
