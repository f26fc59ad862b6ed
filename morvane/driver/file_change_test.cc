#include "morvane/driver/file_change.h"

#include <gtest/gtest.h>

namespace {

const char* const kStamp =
    ";\r\n; The date and time to convert a settings file: 20260101/120000\r\n;\r\n";

TEST(FileChangeTest, StampLinesAreLeftOut) {
    const std::string converted = std::string(kStamp) + "\r\n[A]\r\nk=1\r\n";
    EXPECT_EQ(LinesWithoutStamp(converted),
              (std::vector<std::string_view>{"\r", "[A]\r", "k=1\r"}));
    // A later conversion of the converted file differs only in its stamp.
    std::string again = converted;
    again.replace(again.find("20260101/120000"), 15, "20261231/235959");
    EXPECT_EQ(ChangeOf(converted, again, "in", "out"), "");
    // A lone ";" that is not next to a stamp is content.
    EXPECT_EQ(LinesWithoutStamp(";\n[A]\n;\n"), (std::vector<std::string_view>{";", "[A]", ";"}));
    // A file with a byte-order mark keeps it: the stamp after it is still a stamp.
    EXPECT_EQ(ChangeOf("\xEF\xBB\xBF" + converted, "\xEF\xBB\xBF" + again, "in", "out"), "");
}

TEST(FileChangeTest, ChangesBeyondTheStampShow) {
    const std::string before = "[A]\r\nk=1\r\n";
    const std::string after = std::string(kStamp) + "\r\n[A]\r\nk=2\r\n";
    EXPECT_EQ(ChangeOf(before, after, "in.ini", "out.ini"),
              "\n--- in.ini\n+++ out.ini\n@@ -1,2 +1,3 @@\n+\r\n [A]\r\n-k=1\r\n+k=2\r");
}

}  // namespace
