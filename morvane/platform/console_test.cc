#include "morvane/platform/console.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace morvane {
namespace {

TEST(Console, CaptureTakesTheBytesUnchangedInCp1251Mode) {
    ConsoleCapture capture(ConsoleEncoding::kCp1251);
    ConsoleWrite("\n[WARNING] \xCD\xE5\xEA");
    ConsoleWrite("\nnext");
    EXPECT_EQ(capture.Text(), "\n[WARNING] \xCD\xE5\xEA\nnext");
    capture.Clear();
    EXPECT_EQ(capture.Text(), "");
}

TEST(Console, Utf8ModeConvertsAndCapturesNest) {
    ConsoleCapture outer(ConsoleEncoding::kCp1251);
    {
        ConsoleCapture inner(ConsoleEncoding::kUtf8);
        EXPECT_EQ(GetConsoleEncoding(), ConsoleEncoding::kUtf8);
        ConsoleWrite("\n\xC0\xE1");  // Аб
        EXPECT_EQ(inner.Text(), "\n\xD0\x90\xD0\xB1");
    }
    EXPECT_EQ(GetConsoleEncoding(), ConsoleEncoding::kCp1251);
    ConsoleWrite("\n\xC0");
    EXPECT_EQ(outer.Text(), "\n\xC0");
}

TEST(Console, NamesGoOutAsTheyAreAndTheTerminalGetsAFinalLineBreak) {
    {
        ConsoleCapture capture(ConsoleEncoding::kUtf8);
        // Own text "Секция [%s] %s" with a UTF-8 name, a code page 1251 name, and a "%s" inside
        // a name that is not a placeholder; a placeholder without a name stays.
        ConsoleWrite("\n\xD1\xE5\xEA [%s] %s %s %s", {"\xD1\x84", "\xD1", "%s"});
        EXPECT_EQ(capture.Text(), "\n\xD0\xA1\xD0\xB5\xD0\xBA [\xD1\x84] \xD1 %s %s");
        ConsoleFinish();
        EXPECT_FALSE(ConsoleIsTerminal());
        EXPECT_EQ(capture.Text().back(), 's');
    }
    ConsoleCapture terminal(ConsoleEncoding::kCp1251, /*terminal=*/true);
    ConsoleWrite("\nERROR:0");
    ConsoleFinish();
    EXPECT_EQ(terminal.Text(), "\nERROR:0\n");
}

#ifndef _WIN32
// The encoding follows the environment's locale; the process locale is left as it was.
TEST(Console, InitFollowsTheEnvironmentLocale) {
    struct Case {
        const char* lcAll;
        ConsoleEncoding expected;
    };
    const Case cases[] = {
        {"C", ConsoleEncoding::kCp1251},
        {"POSIX", ConsoleEncoding::kCp1251},
        {"C.UTF-8", ConsoleEncoding::kUtf8},
        // Not installed on the machine: the name still says UTF-8.
        {"xx_NOWHERE.UTF-8", ConsoleEncoding::kUtf8},
        {"xx_NOWHERE.utf8@euro", ConsoleEncoding::kUtf8},
        {"xx_NOWHERE.CP1251", ConsoleEncoding::kCp1251},
    };
    const char* saved = std::getenv("LC_ALL");
    const std::string savedValue = saved ? saved : "";
    ConsoleCapture keep;  // restores the encoding afterwards
    for (const Case& c : cases) {
        setenv("LC_ALL", c.lcAll, 1);
        InitConsole();
        EXPECT_EQ(GetConsoleEncoding(), c.expected) << c.lcAll;
        EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
    }
    if (saved) {
        setenv("LC_ALL", savedValue.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}
#endif

}  // namespace
}  // namespace morvane
