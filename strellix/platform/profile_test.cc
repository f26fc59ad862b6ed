/*
 * Runs the profile readers and the writer on small INI files in the current directory and compares
 * values, returned lengths and buffer ends with fixed expectations. WriteFile lays down exact
 * bytes and hands its path to a reader; ReadString wraps the string reader for tests that only
 * need the value. The writer tests check their changes mostly through the same readers, so a
 * reader error can fail them too. The files stay behind after a run, and the next run overwrites
 * or removes them.
 */
#include "strellix/platform/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace strellix::platform {
namespace {

// Writes `content` byte for byte into a new file of the test's folder and returns its full
// path (the Windows profile functions look for a bare name in the Windows folder). Every
// case uses its own file name, so no cached copy of an earlier content can answer.
std::string WriteFile(const std::string& name, const std::string& content) {
    std::string path = (std::filesystem::current_path() / name).string();
    // Binary mode keeps "\n" and "\r\n" as the case spells them, on Windows too. The temporary
    // stream is closed at the end of this statement, so the content is written out before a reader
    // opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
}

std::string ReadString(const std::string& path, const char* section, const char* key,
                       const char* defaultValue = "dflt") {
    char buffer[256];
    uint32_t n =
        GetPrivateProfileStringA(section, key, defaultValue, buffer, sizeof buffer, path.c_str());
    // The count must leave out the terminating NUL. A value longer than 255 bytes would come back
    // cut.
    EXPECT_EQ(n, std::string(buffer).size());
    return buffer;
}

struct StringCase {
    const char* what;
    const char* content;
    const char* section;
    const char* key;
    const char* defaultValue;
    const char* expected;
};

TEST(ProfileTest, GetStringFollowsTheProfileRules) {
    // In "first section wins" the key j is sought in A: the first [A] holds only k, and the later
    // [a] with j=3 must not be consulted, so the default "d" comes back. An empty value differs
    // from a missing key: "k=" gives "", not the default.
    const StringCase cases[] = {
        {"plain", "[GENERAL]\r\nTALVO=C:\\terminal\r\n", "GENERAL", "TALVO", "", "C:\\terminal"},
        {"names ignore case, blanks trimmed", "[general]\n  Talvo =  x y \t\n", "GENERAL", "TALVO",
         "", "x y"},
        {"first key wins", "[A]\nk=1\nk=2\n", "A", "k", "", "1"},
        {"first section wins", "[A]\nk=1\n[B]\nj=0\n[a]\nk=2\nj=3\n", "A", "j", "d", "d"},
        {"missing key gives the default without trailing blanks", "[A]\nk=1\n", "A", "x", "abc  ",
         "abc"},
        {"null default reads as empty", "[A]\n", "A", "x", nullptr, ""},
        {"empty value is not the default", "[A]\nk=\n", "A", "k", "d", ""},
        {"quotes are dropped", "[A]\nk=\"  a b \"\nj='c'\n", "A", "k", "", "  a b "},
        {"comment lines are not keys", "[A]\n;k=1\nk=2\n", "A", "k", "", "2"},
        {"keys before any section belong to none", "k=0\n[A]\nj=1\n", "A", "k", "d", "d"},
        {"a value may hold '='", "[A]\nk=a=b\n", "A", "k", "", "a=b"},
        {"8-bit bytes pass through", "[A]\nk=\xCF\xF0\xE8\xE2\xE5\xF2\n", "A", "k", "",
         "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {"missing section", "[A]\nk=1\n", "B", "k", "d", "d"},
    };
    int i = 0;
    for (const StringCase& c : cases) {
        std::string path = WriteFile("string" + std::to_string(i++) + ".ini", c.content);
        EXPECT_EQ(ReadString(path, c.section, c.key, c.defaultValue), c.expected) << c.what;
    }
}

TEST(ProfileTest, MissingFileReadsAsEmpty) {
    std::string path = (std::filesystem::current_path() / "no-such-file.ini").string();
    EXPECT_EQ(ReadString(path, "A", "k", "d"), "d");
    EXPECT_EQ(GetPrivateProfileIntA("A", "k", 7, path.c_str()), 7);
    // The filler shows that both NULs were really written by the call.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(GetPrivateProfileSectionA("A", buffer, sizeof buffer, path.c_str()), 0u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '\0');
}

TEST(ProfileTest, GetStringCutsAtTheBufferSize) {
    std::string path = WriteFile("cut.ini", "[A]\nk=abcdef\n");
    // Four bytes hold three characters and the NUL, so "abcdef" is cut to "abc" and the count is
    // 3, not the full length 6.
    char buffer[4];
    EXPECT_EQ(GetPrivateProfileStringA("A", "k", "", buffer, sizeof buffer, path.c_str()), 3u);
    EXPECT_STREQ(buffer, "abc");
}

TEST(ProfileTest, GetIntParsesALeadingDecimalNumber) {
    // An empty value and a missing key both give the default 99, while "abc" is present but not a
    // number and gives 0. Parsing stops at the first non-digit, so "12,5" gives 12, and quotes are
    // gone before the number is read.
    struct Case {
        const char* value;  // nullptr: key missing
        int32_t expected;
    } cases[] = {
        {"5", 5},   {"-7", -7}, {"+3", 3},     {"12,5", 12},   {"12abc", 12},
        {"abc", 0}, {"", 99},   {nullptr, 99}, {"\"42\"", 42}, {"2147483647", 2147483647},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string content = "[A]\n";
        if (c.value != nullptr) content += std::string("k=") + c.value + "\n";
        std::string path = WriteFile("int" + std::to_string(i++) + ".ini", content);
        // The file spells the key "k", so asking for "K" also checks that case is ignored.
        EXPECT_EQ(GetPrivateProfileIntA("A", "K", 99, path.c_str()), c.expected)
            << (c.value ? c.value : "(missing)");
    }
}

TEST(ProfileTest, GetSectionListsTheLinesOfTheFirstMatchingSection) {
    std::string path = WriteFile("section.ini",
                                 "[GENERAL]\r\nx=1\r\n[classes]\r\na=TQBR|SPBFUT\r\n; note\r\n"
                                 "\r\n  b = TQBR  \r\nloose\r\n[Other]\r\nc=1\r\n"
                                 "[CLASSES]\r\nd=SKIPPED\r\n");
    char buffer[256];
    uint32_t n = GetPrivateProfileSectionA("CLASSES", buffer, sizeof buffer, path.c_str());
    // The explicit length keeps the embedded NULs, at which a plain C string would end: 14 for the
    // first line, 7 for the second and 6 for "loose", each with its NUL, make 27.
    const std::string expected("a=TQBR|SPBFUT\0b=TQBR\0loose\0", 27);
    ASSERT_EQ(n, expected.size());
    EXPECT_EQ(std::string(buffer, n), expected);
    // The closing NUL lies just behind the counted characters.
    EXPECT_EQ(buffer[n], '\0');

    char none[4] = "xxx";
    EXPECT_EQ(GetPrivateProfileSectionA("MISSING", none, sizeof none, path.c_str()), 0u);
    EXPECT_EQ(none[0], '\0');
    EXPECT_EQ(none[1], '\0');
}

TEST(ProfileTest, GetSectionThatDoesNotFitReturnsSizeMinusTwo) {
    std::string path = WriteFile("bigsection.ini", "[S]\nalpha=1\nbeta=2\ngamma=3\n");
    // The listing "alpha=1\0beta=2\0gamma=3\0" has 23 characters.
    for (uint32_t size : {10u, 23u, 24u}) {
        char buffer[32];
        // The buffer is larger than any size passed in, so the 'x' left at buffer[size] shows that
        // nothing was written past the stated end.
        std::memset(buffer, 'x', sizeof buffer);
        uint32_t n = GetPrivateProfileSectionA("S", buffer, size, path.c_str());
        // Size 24 would just hold the 23 characters and the final NUL, yet it counts as not
        // fitting and gives 22.
        EXPECT_EQ(n, size - 2) << size;
        EXPECT_EQ(buffer[size - 2], '\0') << size;
        EXPECT_EQ(buffer[size - 1], '\0') << size;
        EXPECT_EQ(buffer[size], 'x') << size;
        EXPECT_EQ(std::string(buffer, 5), "alpha") << size;
    }
    // With room to spare the full length 23 is returned, not 24, which would be size - 2.
    char buffer[32];
    EXPECT_EQ(GetPrivateProfileSectionA("S", buffer, 26, path.c_str()), 23u);
}

TEST(ProfileTest, WriteChangesOneKeyAndKeepsTheRest) {
    std::string path = WriteFile("write.ini",
                                 "; settings of the test\r\n[GENERAL]\r\nTrans-Per-Second=5\r\n"
                                 "other=1\r\n\r\n[B]\r\nx=2\r\n");
    // The three writes cover the three paths: replace a value, add a key to an existing section,
    // add a section. The first asks in lower case, and the listing below expects the file's own
    // spelling "Trans-Per-Second" to survive.
    ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", "trans-per-second", "70", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", "kill-orders", "0", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("NEW", "key", "v", path.c_str()));

    EXPECT_EQ(ReadString(path, "GENERAL", "trans-per-second"), "70");
    EXPECT_EQ(ReadString(path, "GENERAL", "other"), "1");
    EXPECT_EQ(ReadString(path, "GENERAL", "kill-orders"), "0");
    EXPECT_EQ(ReadString(path, "B", "x"), "2");
    EXPECT_EQ(ReadString(path, "NEW", "key"), "v");

    char buffer[256];
    // The new key must come after "other=1" and still inside [GENERAL], ahead of [B]. The 42
    // characters are 20 + 8 + 14, NULs included.
    uint32_t n = GetPrivateProfileSectionA("GENERAL", buffer, sizeof buffer, path.c_str());
    EXPECT_EQ(std::string(buffer, n),
              std::string("Trans-Per-Second=70\0other=1\0kill-orders=0\0", 42));

    // The readers leave comments out, so only the raw bytes can show that the first line survived.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test.
    EXPECT_EQ(text.rfind("; settings of the test", 0), 0u) << text;
}

TEST(ProfileTest, WriteCreatesAMissingFile) {
    std::string path = (std::filesystem::current_path() / "created.ini").string();
    // A file left by an earlier run would turn this into a plain update.
    std::filesystem::remove(path);
    ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", "first-trans-id", "121", path.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("GENERAL", "first-trans-id", 0, path.c_str()), 121);
}

TEST(ProfileTest, WriteIntoAMissingFolderFails) {
    // The writer may create a file but not its folder, and must report that as false.
    std::string path = (std::filesystem::current_path() / "no-such-folder" / "x.ini").string();
    EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v", path.c_str()));
}

}  // namespace
}  // namespace strellix::platform
