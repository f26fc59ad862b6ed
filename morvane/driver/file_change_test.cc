#include "morvane/driver/file_change.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "morvane/driver/unified_diff.h"

namespace morvane {

namespace {

const char* const kStamp =
    ";\r\n; The date and time to convert a settings file: 20260101/120000\r\n;\r\n";

// "k<i>=<i>" with CR LF.
std::string KeyLine(int i) {
    const std::string number = std::to_string(i);
    return std::string("k") + number + "=" + number + "\r\n";
}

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
            const std::string line = KeyLine(i);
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

// A reader of `text` that hands out at most `most` bytes at a time.
FileChange::Reader ReaderOf(std::string_view text, std::size_t most) {
    return [text, most](char* buffer, std::size_t size) mutable {
        const std::size_t got = text.substr(0, std::min(size, most)).copy(buffer, size);
        text.remove_prefix(got);
        return got;
    };
}

// What a FileChange that keeps `keepBytes` of each text, and reads them again for the rest,
// makes of two texts.
struct Streamed {
    bool changed = false;
    bool readsSources = false;
    std::string diff;
    std::vector<std::string> pieces;  // as WriteDiff handed them on
};

// With `inMemory` the original's bytes are given as a text instead of readers.
Streamed StreamedChange(const std::string& before, const std::string& after, std::size_t keepBytes,
                        bool inMemory, FileChange::LineHash hash = nullptr) {
    FileChange::Sources again;
    if (inMemory) {
        again.originalText = before;
    } else {
        again.original = [&before] { return ReaderOf(before, 1000); };
    }
    again.converted = [&after](const std::function<bool(std::string_view)>& piece) {
        for (std::size_t at = 0; at < after.size(); at += 999) {
            if (!piece(std::string_view(after).substr(at, 999))) return;
        }
    };
    FileChange change(inMemory ? FileChange::Reader() : ReaderOf(before, 4096), again, keepBytes);
    if (hash != nullptr) change.UseLineHash(hash);
    for (std::size_t at = 0; at < after.size(); at += 777) {
        EXPECT_TRUE(change.AddConverted(std::string_view(after).substr(at, 777)));
    }
    Streamed result;
    result.changed = change.Finish();
    result.readsSources = change.DiffReadsSources();
    change.WriteDiff("a", "b", [&result](std::string_view piece) {
        result.pieces.emplace_back(piece);
        result.diff.append(piece);
    });
    EXPECT_EQ(change.Diff("a", "b"), result.diff);
    return result;
}

// Lines "k<i>=<i>" for i in [0, count), each with CR LF, where `edit` may change, drop or
// add to line i (it returns the lines that stand for it).
std::string Lines(int count, const std::function<std::string(int, std::string)>& edit) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += edit(i, KeyLine(i));
    }
    return text;
}

std::string Same(int, std::string line) { return line; }

// Hashes under which lines of one length are all alike.
std::uint64_t LengthOnly(std::string_view line) { return line.size(); }

// However little of the texts is kept, and whatever the shape of the change (a short or long
// common end, as many lines or not, few differences or more than the diff searches, close
// together or far apart), the diff is the one of the whole texts.
TEST(FileChangeTest, DiffsOfTextsLargerThanWhatIsKeptAreTheWholeTextsDiffs) {
    const auto changedAt = [](std::vector<int> at) {
        return [at](int i, std::string line) {
            for (const int a : at) {
                if (a == i) return "changed" + line;
            }
            return line;
        };
    };
    const auto every = [](int step, int from, int to) {
        return [=](int i, std::string line) {
            return i >= from && i < to && i % step == 1 ? "changed" + line : line;
        };
    };
    const struct {
        const char* what;
        std::string before;
        std::string after;
        bool readsSources;  // with 256 bytes kept
        FileChange::LineHash hash = nullptr;
    } cases[] = {
        {"one change near the top, as many lines", Lines(6000, Same),
         kStamp + Lines(6000, changedAt({5})), false},
        {"the first line changed", Lines(6000, Same), kStamp + Lines(6000, changedAt({0})), false},
        {"a line added near the top", Lines(6000, Same),
         kStamp + Lines(6000, [](int i, std::string l) { return i == 5 ? l + "new\r\n" : l; }),
         false},
        {"a line removed near the top", Lines(6000, Same),
         kStamp + Lines(6000, [](int i, std::string l) { return i == 5 ? "" : l; }), false},
        {"changes all through, more than the search", Lines(20000, Same),
         kStamp + Lines(20000, every(3, 0, 20000)), true},
        {"changes all through and lines added", Lines(6000, Same),
         kStamp + Lines(6000,
                        [](int i, std::string l) {
                            return i % 3 == 1 ? "c" + l : i % 50 == 0 ? l + "new\r\n" : l;
                        }),
         true},
        {"many changes on top, a line added, a long equal end", Lines(9000, Same),
         kStamp + Lines(9000,
                        [](int i, std::string l) {
                            return i < 3000 && i % 3 == 1 ? "c" + l : i == 3001 ? l + "n\r\n" : l;
                        }),
         true},
        {"many changes on top, as many lines, an equal end longer than the end kept",
         Lines(100000, Same), kStamp + Lines(100000, every(3, 0, 6000)), true},
        {"a converted file converted again, changes all through",
         "\xEF\xBB\xBF" + std::string(kStamp) + Lines(6000, Same),
         "\xEF\xBB\xBF" + std::string(kStamp) + Lines(6000, every(2, 0, 6000)) + "last", true},
        {"a change at each end", Lines(6000, Same), kStamp + Lines(6000, changedAt({2, 5990})),
         true},
        {"a few hundred changes spread out, lines added and removed", Lines(6000, Same),
         kStamp + Lines(6000,
                        [](int i, std::string l) {
                            return i % 40 == 7      ? "c" + l
                                   : i % 900 == 450 ? l + "new\r\n"
                                   : i % 700 == 350 ? ""
                                                    : l;
                        }),
         true},
        {"a change at each end, lines of one length sharing a hash", Lines(6000, Same),
         kStamp + Lines(6000, changedAt({2, 5990})), true, LengthOnly},
        {"changes spread out and a line added, lines of one length sharing a hash",
         Lines(6000, Same),
         kStamp + Lines(6000,
                        [](int i, std::string l) {
                            return i % 500 == 9 ? "c" + l : i == 3000 ? l + "new\r\n" : l;
                        }),
         true, LengthOnly},
        {"as many differences as the search takes", Lines(3000, Same),
         kStamp + Lines(3000, every(5, 0, 2500)), true},
        {"two differences more than the search takes", Lines(3000, Same),
         kStamp + Lines(3000, every(5, 0, 2505)), true},
        {"the converted text ends early", Lines(6000, Same), kStamp + Lines(5000, every(7, 0, 100)),
         true},
        {"the converted text goes on", Lines(5000, every(7, 0, 100)), kStamp + Lines(6000, Same),
         true},
        {"a byte-order mark, no stamp, and everything removed", "\xEF\xBB\xBF" + Lines(6000, Same),
         "\xEF\xBB\xBF", true},
        {"everything added to an empty file", "", kStamp + Lines(6000, Same), true},
    };
    for (const auto& c : cases) {
        const std::string whole = ChangeOf(c.before, c.after, "a", "b");
        ASSERT_NE(whole, "") << c.what;
        for (const std::size_t keep : {std::size_t{0}, std::size_t{256}, std::size_t{1} << 16})
            for (const bool inMemory : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(keep) + " bytes kept" +
                             (inMemory ? ", the original in memory" : ""));
                const Streamed streamed = StreamedChange(c.before, c.after, keep, inMemory, c.hash);
                EXPECT_TRUE(streamed.changed);
                EXPECT_TRUE(streamed.diff == whole);
                if (keep == 256) {
                    EXPECT_EQ(streamed.readsSources, c.readsSources);
                }
                for (std::size_t i = 0; i + 1 < streamed.pieces.size(); ++i) {
                    ASSERT_TRUE(streamed.pieces[i].ends_with("\n")) << i;
                }
            }
    }
    // Once what is kept shows more differences than the search takes, a diff of all lines goes
    // out in pieces as it is read again, not as one text.
    EXPECT_GT(StreamedChange(cases[4].before, cases[4].after, 1 << 16, true).pieces.size(), 1u);
}

// Texts of many alike lines (blank lines, a setting of one value in every section) edited at
// random: lines changed, added and removed, one at a time or in blocks longer than the map
// looks ahead, a few or many. Made from the original in memory, the diff is the one of the
// whole texts; so it is when the map gives up.
TEST(FileChangeTest, DiffsOfRandomEditsOfAlikeLinesAreTheWholeTextsDiffs) {
    std::mt19937 random(20270104);
    const auto pick = [&random](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    const std::string alike[] = {"\r\n", "Enabled=1\r\n", "[Section]\r\n", ";\r\n"};
    for (int round = 0; round < 100; ++round) {
        std::vector<std::string> lines;
        const int count = 500 + pick(5000);
        for (int i = 0; i < count; ++i) {
            lines.push_back(pick(3) == 0   ? std::string("k") + std::to_string(pick(50)) + "\r\n"
                            : pick(2) == 0 ? alike[pick(4)]
                                           : "v" + std::to_string(i) + "\r\n");
        }
        std::vector<std::string> edited = lines;
        const int edits = pick(4) == 0 ? 50 + pick(400) : 1 + pick(8);
        for (int e = 0; e < edits && !edited.empty(); ++e) {
            const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(edited.size())));
            const std::size_t block = pick(10) == 0 ? 1 + pick(400) : 1 + pick(3);
            const auto end =
                edited.begin() + static_cast<std::ptrdiff_t>(std::min(at + block, edited.size()));
            switch (pick(3)) {
                case 0:
                    edited[at] = pick(2) == 0 ? alike[pick(4)] : "new" + std::to_string(e) + "\r\n";
                    break;
                case 1:
                    edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(at),
                                  pick(2) == 0 ? alike[pick(4)] : "added\r\n");
                    break;
                default:
                    edited.erase(edited.begin() + static_cast<std::ptrdiff_t>(at), end);
                    break;
            }
        }
        std::string before;
        for (const std::string& line : lines) before += line;
        std::string after = kStamp;
        for (const std::string& line : edited) after += line;
        const std::string whole = ChangeOf(before, after, "a", "b");
        for (const std::size_t keep : {std::size_t{0}, std::size_t{256}}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(keep) +
                         " bytes kept");
            const Streamed streamed = StreamedChange(before, after, keep, true);
            EXPECT_EQ(streamed.changed, !whole.empty());
            ASSERT_TRUE(streamed.diff == whole);
        }
    }
}

TEST(FileChangeTest, EqualTextsKeepNothingAndReadNothingAgain) {
    const std::string body = Lines(6000, Same);
    const Streamed streamed = StreamedChange("\xEF\xBB\xBF" + body, kStamp + body, 0, true);
    EXPECT_FALSE(streamed.changed);
    EXPECT_FALSE(streamed.readsSources);
    EXPECT_EQ(streamed.diff, "");
    EXPECT_TRUE(streamed.pieces.empty());
}

}  // namespace

}  // namespace morvane
