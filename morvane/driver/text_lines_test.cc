#include "morvane/driver/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace morvane {
namespace {

// Texts of every length up to 80 bytes, lines of random length (short ones, long ones, empty
// ones), ending with a line feed or not: the word-at-a-time counting and passing agree with a
// byte-by-byte reading wherever the line feeds fall in the words.
TEST(TextLinesTest, WordsAtATimeAgreeWithBytes) {
    std::mt19937 random(17);
    for (int round = 0; round < 4000; ++round) {
        const std::size_t size = static_cast<std::size_t>(round % 81);
        const int feedOneIn = 1 + static_cast<int>(random() % 20);
        std::string text;
        for (std::size_t i = 0; i < size; ++i) {
            text += random() % feedOneIn == 0 ? '\n' : static_cast<char>('a' + random() % 26);
        }
        SCOPED_TRACE(text);
        std::vector<std::size_t> lineEnds;  // after each line feed
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') lineEnds.push_back(i + 1);
        }
        EXPECT_EQ(CountLines(text), lineEnds.size());

        for (std::size_t count = 0; count <= lineEnds.size() + 2; ++count) {
            std::size_t passed = 99;
            const std::size_t end = SkipLines(text, count, passed);
            const std::size_t whole = std::min(count, lineEnds.size());
            EXPECT_EQ(passed, whole) << count;
            EXPECT_EQ(end, whole == 0 ? 0 : lineEnds[whole - 1]) << count;
        }
    }
}

}  // namespace
}  // namespace morvane
