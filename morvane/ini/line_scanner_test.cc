#include "morvane/ini/line_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvane {

namespace {

// Each line as "text|equals" (equals -1 when none).
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    LineScanner scanner(text);
    std::string_view line;
    std::size_t equals = 0;
    while (scanner.Next(line, equals)) {
        const long at = equals == std::string_view::npos ? -1 : static_cast<long>(equals);
        lines.push_back(std::string(line) + "|" + std::to_string(at));
        if (equals != std::string_view::npos) {
            EXPECT_EQ(line[equals], '=');
        }
    }
    return lines;
}

using V = std::vector<std::string>;

TEST(LineScanner, SplitsAtEveryLineEndAndFindsTheFirstEquals) {
    EXPECT_EQ(Lines(""), V{});
    EXPECT_EQ(Lines("\n"), V{"|-1"});
    EXPECT_EQ(Lines("a=b\nc\r\nd=e=f\rg"), (V{"a=b|1", "c|-1", "d=e=f|1", "g|-1"}));
    EXPECT_EQ(Lines("\r\n\r\r\n\n="), (V{"|-1", "|-1", "|-1", "|-1", "=|0"}));
    EXPECT_EQ(Lines("x\r"), V{"x|-1"});
    EXPECT_EQ(Lines("=\r\n"), V{"=|0"});
}

TEST(LineScanner, LongLinesAndEveryPlaceOfTheBreakAgainstABlock) {
    // Lines of every length around the sixteen-byte blocks, '=' at every place, and each of
    // the three line ends, so that a hit in any lane and in the tail is seen.
    for (std::size_t length = 0; length < 50; ++length) {
        for (const std::string_view end : {"\n", "\r\n", "\r"}) {
            for (std::size_t at = 0; at <= length; ++at) {
                std::string line(length, 'k');
                if (at < length) line[at] = '=';
                const std::string text = line + std::string(end) + line + std::string(end) + "z";
                const std::string expected =
                    line + "|" + (at < length ? std::to_string(at) : std::string("-1"));
                ASSERT_EQ(Lines(text), (V{expected, expected, "z|-1"})) << length << " " << at;
            }
        }
    }
}

}  // namespace

}  // namespace morvane
