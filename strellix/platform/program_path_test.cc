/*
 * Checks the program path functions against this test's own executable, the joining and cutting of
 * paths against fixed texts, and the clock functions against wide limits that hold on any
 * reasonably set machine. The path cases need no real folders, except that the program's own must
 * exist.
 */
#include "strellix/platform/program_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "strellix/platform/system_clock.h"

namespace strellix::platform {
namespace {

TEST(ProgramPathTest, NamesThisTestProgramAndItsFolder) {
    std::string path = ProgramPath();
    ASSERT_FALSE(path.empty());
    // The executable must keep this name; renaming the build target fails the test here and at
    // ProgramName below.
    EXPECT_NE(path.find("strellix_platform_test"), std::string::npos) << path;
    std::string directory = ProgramDirectory();
    EXPECT_EQ(path.substr(0, directory.size() + 1), directory + PathSeparator());
    // No separator may follow the folder, which shows the cut was made at the last one.
    EXPECT_EQ(path.find_first_of("\\/", directory.size() + 1), std::string::npos) << path;
    EXPECT_TRUE(std::filesystem::is_directory(directory)) << directory;
    // Without the folder and without ".exe" on Windows.
    EXPECT_EQ(ProgramName(), "strellix_platform_test");
}

TEST(ProgramPathTest, RelativePathsAreTakenFromTheGivenFolder) {
    const std::string sep(1, PathSeparator());
    // The added separator is the system's own, whereas a folder that already ends in '/' keeps it,
    // as the next line shows.
    EXPECT_EQ(PathInFolder("/a/b", "../terminal"), "/a/b" + sep + "../terminal");
    EXPECT_EQ(PathInFolder("/a/b/", "t"), "/a/b/t");
    EXPECT_EQ(PathInFolder("", "t"), "t");
    EXPECT_EQ(PathInFolder("/a", ""), "");
    EXPECT_EQ(PathInFolder("/a", "/abs/t"), "/abs/t");
#ifdef _WIN32
    EXPECT_EQ(PathInFolder("C:\\a", "D:\\t"), "D:\\t");
    EXPECT_EQ(PathInFolder("C:\\a", "\\\\server\\t"), "\\\\server\\t");
#endif
    EXPECT_EQ(FolderOf("/a/b/settings.ini"), "/a/b");
    // A backslash separates folders here on every system.
    EXPECT_EQ(FolderOf("C:\\a\\settings.ini"), "C:\\a");
    EXPECT_EQ(FolderOf("settings.ini"), "");
}

TEST(SystemClockTest, CounterAdvancesAtLeastAsLongAsTheSleep) {
    int64_t frequency = PerformanceFrequency();
    ASSERT_GT(frequency, 0);
    int64_t before = PerformanceCounter();
    SleepMs(20);
    int64_t elapsed = PerformanceCounter() - before;
    // Windows' Sleep may return up to a clock tick early; allow 2 ms for it.
    EXPECT_GE(elapsed * 1000, 18 * frequency);
}

TEST(SystemClockTest, LocalTimeFieldsAreInRange) {
    LocalTime t = LocalTimeNow();
    // Years counted from 1900 would show up here as about 124.
    EXPECT_GE(t.year, 2020);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12);
    EXPECT_TRUE(t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.dayOfWeek >= 0 && t.dayOfWeek <= 6);
    EXPECT_TRUE(t.hour >= 0 && t.hour <= 23);
    EXPECT_TRUE(t.minute >= 0 && t.minute <= 59);
    EXPECT_TRUE(t.second >= 0 && t.second <= 60);
    EXPECT_TRUE(t.milliseconds >= 0 && t.milliseconds <= 999);
}

}  // namespace
}  // namespace strellix::platform
