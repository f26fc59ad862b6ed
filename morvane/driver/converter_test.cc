// Runs whose failures the golden cases cannot stage the same way on every system: files that
// cannot be written or moved. The golden cases (golden_test.cc) cover the rest of the run.
#include "morvane/driver/converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/driver/run_folder_test.h"
#include "morvane/platform/unicode_text.h"

namespace {

using ConverterTest = RunFolderTest;

// A scheme that sets Main.Port in `file`. (Built by concatenation: std::string::replace here
// sets off a false -Wrestrict warning of the MinGW g++ 12 build.)
std::string SchemeFor(const std::string& file) {
    return "<File name='" + file +
           "'><Section section_name='Main'><Setting setting_name='Port' setting_value='80'/>"
           "</Section></File>";
}

// A file name the system accepts (250 bytes), but too long for a temporary file beside it (the
// target name, ".morvane-", the process id, "-0.tmp": over 255 bytes whatever the id): writing
// the converted file fails before anything is replaced.
std::string LongName() { return std::string(246, 'n') + ".ini"; }

TEST_F(ConverterTest, FailedInPlaceWriteWithoutBackupKeepsTheOriginal) {
    if (morvane::kNativePathStyle == morvane::PathStyle::kWindows) {
        GTEST_SKIP() << "the ANSI file functions refuse the long path needed to stage the failure";
    }
    const std::string name = LongName();
    Write(name, "[Main]\nPort=1\n");
    Write("s.xml", SchemeFor(name));
    EXPECT_EQ(Run({"s.xml", "-nobackup"}), 1);
    EXPECT_EQ(console_, "\n[EXCEPTION] while converting '" + Path(name) + "' to '" + Path(name) +
                            "': Unable to create file [" + Path(name) + "]\nERROR:1");
    EXPECT_EQ(Read(name), "[Main]\nPort=1\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{name, "s.xml"}));
}

TEST_F(ConverterTest, FailedWriteAfterTheBackupLeavesTheInputAndNoBackup) {
    if (morvane::kNativePathStyle == morvane::PathStyle::kWindows) {
        GTEST_SKIP() << "the ANSI file functions refuse the long path needed to stage the failure";
    }
    const std::string name = LongName();
    Write(name, "[Main]\nPort=1\n");
    Write("s.xml", SchemeFor(name));
    EXPECT_EQ(Run({"s.xml"}), 1);
    EXPECT_NE(console_.find("': Unable to create file ["), std::string::npos) << console_;
    EXPECT_EQ(Read(name), "[Main]\nPort=1\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{name, "s.xml"}));
}

TEST_F(ConverterTest, FailedMoveStopsTheRunAfterTheJobsBeforeIt) {
    Write("ok/a.ini", "[Main]\nPort=1\n");
    Write("blocked/b.ini", "[Main]\nPort=2\n");
    Write("blocked/old_version", "a file where the backup folder should be");
    Write("s.xml",
          "<Convert><File name='ok/a.ini'/><Section section_name='Main'><Setting "
          "setting_name='Port' setting_value='80'/></Section><File name='blocked/b.ini'/>"
          "</Convert>");
    EXPECT_EQ(Run({"s.xml"}), 1);

    const std::string a = Path("ok/a.ini");
    const std::string b = Path("blocked/b.ini");
    const std::string converted = "\nFile '" + a + "' successfully converted to file '" + a + "'";
    EXPECT_EQ(console_.rfind(converted, 0), 0u) << console_;
    const std::string failure = "\n[EXCEPTION] while converting '" + b + "' to '" + b +
                                "': Unable to move file [" + b + "] to [";
    EXPECT_EQ(console_.find(failure), converted.size()) << console_;
    EXPECT_NE(console_.find("].Error is ["), std::string::npos) << console_;
    EXPECT_EQ(console_.substr(console_.size() - 8), "\nERROR:1");

    // The first job is done: converted, its original kept; the second is untouched.
    EXPECT_NE(Read("ok/a.ini").find("Port=80\r\n"), std::string::npos);
    EXPECT_EQ(Read("blocked/b.ini"), "[Main]\nPort=2\n");
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(files[3].substr(0, 15), "ok/old_version/");
    EXPECT_EQ(Read(files[3]), "[Main]\nPort=1\n");
}

// The null device is written where it is: a temporary file cannot be renamed over it.
TEST_F(ConverterTest, NullDeviceAsOutput) {
    const bool windows = morvane::kNativePathStyle == morvane::PathStyle::kWindows;
    const char* device = windows ? "NUL" : "/dev/null";
    Write("a.ini", "[Main]\nPort=1\n");
    Write("s.xml", SchemeFor("a.ini"));
    EXPECT_EQ(Run({"s.xml", "-o", device, "-nobackup"}), 0) << console_;
    EXPECT_EQ(Read("a.ini"), "[Main]\nPort=1\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.ini", "s.xml"}));
    // -check reads and converts, and writes nothing at all.
    EXPECT_EQ(Run({"s.xml", "-o", device, "-check"}), 2) << console_;
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.ini", "s.xml"}));
}

// Names of the scheme are compared with, and values written into, each file in that file's own
// encoding: a UTF-8 scheme (with the mark editors put, and a declaration that still names the
// old code page) reaches Cyrillic names of a code page 1251 file, a UTF-8 file and a UTF-16
// file alike, case ignored. A text a file's encoding cannot hold (Cyrillic in a code page 1252
// file) skips its action with a warning; -strict makes that an error. With several files, the
// reader's warnings name the file and line.
TEST_F(ConverterTest, SchemeTextsReachFilesInEveryEncoding) {
    const std::string razdel = "\xD0\xA0\xD0\xB0\xD0\xB7\xD0\xB4\xD0\xB5\xD0\xBB";  // Раздел
    const std::string section = "<Section section_name=\"" + razdel +
                                "\"><Setting setting_name=\"\xD0\x92\xD0\xB8\xD0\xB4\" "  // Вид
                                "setting_value=\"\xD0\xB4\xD0\xB0\"/></Section>\n";       // да
    std::string scheme =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Convert>\n";
    for (const char* file : {"ansi.ini", "utf8.ini", "wide.ini", "west.ini"}) {
        scheme += std::string("<File name=\"") + file + "\"/>" + section;
    }
    Write("s.xml", scheme + "</Convert>\n");
    // [РАЗДЕЛ] вид=нет гид=1 in code page 1251.
    Write("ansi.ini", "[\xD0\xC0\xC7\xC4\xC5\xCB]\n\xE2\xE8\xE4=\xED\xE5\xF2\n\xE3\xE8\xE4=1\n");
    // [раздел] ВИД=нет гид=1 in UTF-8, and a repeated section.
    Write("utf8.ini",
          "[\xD1\x80\xD0\xB0\xD0\xB7\xD0\xB4\xD0\xB5\xD0\xBB]\n\xD0\x92\xD0\x98\xD0\x94="
          "\xD0\xBD\xD0\xB5\xD1\x82\n"
          "\xD0\xB3\xD0\xB8\xD0\xB4=1\n[A]\n[A]\n");
    std::string wide = "\xFF\xFE";
    morvane::AppendUtf16FromUtf8(wide, "[" + razdel + "]\r\n\xD0\xB2\xD0\xB8\xD0\xB4=0\r\n", false);
    Write("wide.ini", wide);
    Write("west.ini", "[Main]\n[\xD0\xE0\xE7\xE4\xE5\xEB]\n");
    EXPECT_EQ(Run({"s.xml", "-fdir", ".", "-nobackup"}), 0) << console_;

    const auto body = [](const std::string& text) {
        return text.substr(text.find("\r\n;\r\n") + 5);
    };
    EXPECT_EQ(body(Read("ansi.ini")),
              "\r\n[\xD0\xC0\xC7\xC4\xC5\xCB]\r\n\xE2\xE8\xE4=\xE4\xE0\r\n\xE3\xE8\xE4=1\r\n");
    EXPECT_EQ(body(Read("utf8.ini")),
              "\r\n[\xD1\x80\xD0\xB0\xD0\xB7\xD0\xB4\xD0\xB5\xD0\xBB]\r\n\xD0\x92\xD0\x98\xD0\x94="
              "\xD0\xB4\xD0\xB0\r\n\xD0\xB3\xD0\xB8\xD0\xB4=1\r\n\r\n[A]\r\n");
    const std::string written = Read("wide.ini");
    std::string text;
    ASSERT_EQ(written.substr(0, 2), "\xFF\xFE");
    ASSERT_TRUE(morvane::Utf16ToUtf8(written.substr(2), false, text));
    EXPECT_EQ(body(text), "\r\n[" + razdel + "]\r\n\xD0\xB2\xD0\xB8\xD0\xB4=\xD0\xB4\xD0\xB0\r\n");
    EXPECT_NE(console_.find("(file '" + Path("utf8.ini") + "', line 5)"), std::string::npos)
        << console_;
    // Converted once, no file changes again but for its stamp, the UTF-16 one included.
    EXPECT_EQ(Run({"s.xml", "-fdir", ".", "-check"}), 0) << console_;

    // In code page 1252 the scheme's Cyrillic section name cannot be written.
    const std::string west = Read("west.ini");
    EXPECT_EQ(Run({"s.xml", "-fdir", ".", "-encoding", "1252", "-check"}), 0);
    EXPECT_NE(
        console_.find("\n[WARNING] File '" + Path("west.ini") + "': the scheme's text '" + razdel +
                      "' cannot be written in the file's encoding (windows-1252); the "
                      "action is skipped."),
        std::string::npos)
        << console_;
    EXPECT_EQ(Run({"s.xml", "-fdir", ".", "-encoding", "1252", "-strict"}), 1);
    EXPECT_EQ(Read("west.ini"), west);
}

}  // namespace
