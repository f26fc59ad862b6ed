/*
 * Checks the path functions with literal texts in both styles on whatever system runs the tests,
 * since the style is an argument wherever it matters. Tables hold inputs beside their expected
 * results, and a loop runs each table through its function. No file has to exist, because only
 * texts are compared.
 */
#include "morvane/platform/path.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

constexpr PathStyle kWin = PathStyle::kWindows;
constexpr PathStyle kPosix = PathStyle::kPosix;

// Each path is tried under both styles; the two columns differ only for "/data/a.ini".
TEST(IsFullPathTest, WindowsAndPosixRules) {
    struct Case {
        const char* path;
        bool windows;
        bool posix;
    } cases[] = {
        {"C:\\x\\a.ini", true, true},
        {"c:a.ini", true, true},  // any ':' makes it full
        {"\\\\server\\share\\a.ini", true, true},
        {"dir//a.ini", true, true},       // "//" anywhere
        {"sub\\\\a.ini", true, true},     // "\\" anywhere
        {"\\data\\a.ini", false, false},  // one leading backslash stays relative
        {"/data/a.ini", false, true},     // a leading slash is full on POSIX only
        {"sub/a.ini", false, false},
        {"a.ini", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        // The path is printed on failure, because the compared values are only true and false.
        EXPECT_EQ(IsFullPath(c.path, kWin), c.windows) << c.path;
        EXPECT_EQ(IsFullPath(c.path, kPosix), c.posix) << c.path;
    }
}

// Covers names that extend dir, climb out of it or replace it. "C:\base\bin" with "..\conf.ini" is
// joined first, then ".." takes away "bin". In the "\\srv\share\dir" case the first ".." removes
// "dir" and the second has no effect, as server and share belong to the root.
TEST(CombinePathTest, Windows) {
    struct Case {
        const char* dir;
        const char* name;
        const char* expected;
    } cases[] = {
        {"C:\\base", "conf.ini", "C:\\base\\conf.ini"},
        {"C:\\base\\", "sub/conf.ini", "C:\\base\\sub\\conf.ini"},
        {"C:\\base\\bin", "..\\conf.ini", "C:\\base\\conf.ini"},
        {"C:\\base", ".\\a\\.\\b\\..\\c.ini", "C:\\base\\a\\c.ini"},
        {"C:\\", "..\\..\\x.ini", "C:\\x.ini"},  // never above the root
        {"C:\\base", "D:\\other\\x.ini", "D:\\other\\x.ini"},
        {"C:\\base\\sub", "\\x.ini", "C:\\x.ini"},  // one separator: the root of dir
        {"\\\\srv\\share\\dir", "..\\..\\x.ini", "\\\\srv\\share\\x.ini"},
        {"C:\\base", "", "C:\\base"},
        {"", "a\\..\\b.ini", "b.ini"},
        {"C:\\base", "old_version\\20260102030405_conv",
         "C:\\base\\old_version\\20260102030405_conv"},
        {"C:\\base", "new_*.ini", "C:\\base\\new_*.ini"},  // "*" is kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombinePath(c.dir, c.name, kWin), c.expected) << c.dir << " + " << c.name;
    }
}

// For "rel" with "../../a.ini" the first ".." removes "rel" and the second stays, as there is no
// root to stop at.
TEST(CombinePathTest, Posix) {
    struct Case {
        const char* dir;
        const char* name;
        const char* expected;
    } cases[] = {
        {"/base", "conf.ini", "/base/conf.ini"},
        {"/base/", "sub\\conf.ini", "/base/sub/conf.ini"},  // "\" is read as a separator
        {"/base/bin", "../conf.ini", "/base/conf.ini"},
        {"/", "../../x.ini", "/x.ini"},
        {"/base", "/etc/x.ini", "/etc/x.ini"},
        {"/base/sub", "\\x.ini", "/x.ini"},
        {"/base", "", "/base"},
        {"rel", "./a.ini", "rel/a.ini"},
        {"rel", "../../a.ini", "../a.ini"},  // a relative path keeps what it cannot take away
        {"", ".", "."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombinePath(c.dir, c.name, kPosix), c.expected) << c.dir << " + " << c.name;
    }
}

TEST(RelativePathTest, BelowBesideAndElsewhere) {
    EXPECT_EQ(RelativePath("D:\\base", "D:\\base\\sub", kWin), ".\\sub");
    // Steps match whatever their case, and the result takes its spelling from the second path.
    EXPECT_EQ(RelativePath("D:\\Base\\", "d:\\BASE\\Sub\\Deep", kWin), ".\\Sub\\Deep");
    EXPECT_EQ(RelativePath("D:\\base", "D:\\base", kWin), ".");
    // Only "x" is left over in the base, which makes one "..".
    EXPECT_EQ(RelativePath("D:\\base\\x", "D:\\base\\y", kWin), "..\\y");
    EXPECT_EQ(RelativePath("D:\\base", "E:\\base\\sub", kWin), std::nullopt);
    // One path has the root "D:\" and the other has none, so there is no result.
    EXPECT_EQ(RelativePath("D:\\base", "base\\sub", kWin), std::nullopt);

    EXPECT_EQ(RelativePath("/base", "/base/sub/deep", kPosix), "./sub/deep");
    // No step is shared, so one ".." leaves "base" and the whole second path follows.
    EXPECT_EQ(RelativePath("/base", "/Base/sub", kPosix), "../Base/sub");  // case counts
    EXPECT_EQ(RelativePath("/base/", "/base", kPosix), ".");
    EXPECT_EQ(RelativePath("/base", "rel", kPosix), std::nullopt);
}

TEST(PathPartsTest, DirectoryAndFileName) {
    EXPECT_EQ(DirectoryPart("C:\\x/y\\a.ini"), "C:\\x/y");
    EXPECT_EQ(FileNamePart("C:\\x/y\\a.ini"), "a.ini");
    // The separator is at index 0, so nothing stands before it.
    EXPECT_EQ(DirectoryPart("/a.ini"), "");
    EXPECT_EQ(FileNamePart("/a.ini"), "a.ini");
    EXPECT_EQ(DirectoryPart("a.ini"), "");
    EXPECT_EQ(FileNamePart("a.ini"), "a.ini");
    EXPECT_EQ(FileNamePart("dir/"), "");
}

// PathKey is equal exactly where SamePath holds.
TEST(SamePathTest, ComparesCanonicalFormsAsTheirKeysDo) {
    // The \x bytes are Cyrillic letters of code page 1251, where a capital lies 0x20 below its
    // small letter: 0xC4 matches 0xE4, and 0xE0 matches 0xC0.
    const struct {
        const char* a;
        const char* b;
        PathStyle style;
        bool same;
    } cases[] = {
        {"C:\\X\\.\\a.INI", "c:/x/sub/../a.ini", kWin, true},
        {"C:\\x\\a.ini", "C:\\x\\b.ini", kWin, false},
        {"C:\\\xC4\xE0\\a.ini", "c:/\xE4\xC0/a.ini", kWin, true},
        {"/x/./a.ini", "/x//a.ini", kPosix, true},
        {"/x/A.ini", "/x/a.ini", kPosix, false},
    };
    for (const auto& c : cases) {
        // Names the pair when either check below fails.
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(SamePath(c.a, c.b, c.style), c.same);
        // Works both ways: paths that differ must have different keys too.
        EXPECT_EQ(PathKey(c.a, c.style) == PathKey(c.b, c.style), c.same);
    }
}

}  // namespace
}  // namespace morvane
