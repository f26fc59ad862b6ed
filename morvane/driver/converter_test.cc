// Runs whose failures the golden cases cannot stage the same way on every system: files that
// cannot be written or moved. The golden cases (golden_test.cc) cover the rest of the run.
#include "morvane/driver/converter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "morvane/driver/file_change.h"
#include "morvane/driver/run_folder_test.h"
#include "morvane/platform/cp1251.h"
#include "morvane/platform/unicode_text.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace morvane {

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
    if (kNativePathStyle == PathStyle::kWindows) {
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
    if (kNativePathStyle == PathStyle::kWindows) {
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

// A read-only input is not replaced; the backup made for it (a second name of the same file,
// which shares its read-only mark on Windows) goes again, and the input stays read-only.
TEST_F(ConverterTest, ReadOnlyInputLeavesNoBackupBehind) {
#ifndef _WIN32
    if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
#endif
    namespace fs = std::filesystem;
    Write("ro.ini", "[Main]\nPort=1\n");
    Write("s.xml", SchemeFor("ro.ini"));
    const fs::path input = fs::path(Path("ro.ini"));
    fs::permissions(input,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(Run({"s.xml"}), 1);
    EXPECT_NE(console_.find("': Unable to create file [" + Path("ro.ini") + "]"), std::string::npos)
        << console_;
    EXPECT_EQ(Read("ro.ini"), "[Main]\nPort=1\n");
    EXPECT_EQ((fs::status(input).permissions() & fs::perms::owner_write), fs::perms::none);
    EXPECT_EQ(Files(), (std::vector<std::string>{"ro.ini", "s.xml"}));
    fs::permissions(input, fs::perms::owner_write, fs::perm_options::add);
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

// The input a 32-bit program can hold: a file, or the files of a run together, beyond the
// limit are refused before they are read, and no file changes.
TEST_F(ConverterTest, InputBeyondTheLargestIsRefusedAndNothingChanges) {
    const std::string a14 = "[Main]\nPort=1\n";          // 14 bytes
    const std::string b21 = "[Main]\nPort=2\n; note\n";  // 21 bytes
    Write("a.ini", a14);
    Write("b.ini", b21);
    Write("one.xml", SchemeFor("b.ini"));
    Write("two.xml", "<Convert>" + SchemeFor("a.ini") + SchemeFor("b.ini") + "</Convert>");
    const std::string b = Path("b.ini");
    const std::string refused = "\n[EXCEPTION] while converting '" + b + "' to '" + b + "': ";
    const std::string limit =
        " bytes that this 32-bit Morvane converts in one run; no file "
        "was changed\nERROR:1";
    struct Case {
        const char* scheme;
        std::uint64_t largest;
        std::string console;  // empty: converted
    } cases[] = {
        {"one.xml", 20, refused + "the file holds 21 bytes, more than the 20" + limit},
        {"two.xml", 34,
         refused + "the run's input files hold 35 bytes together, more than the 34" + limit},
    };
    for (const Case& c : cases) {
        context_.largestInput = c.largest;
        EXPECT_EQ(Run({c.scheme}), 1);
        EXPECT_EQ(console_, c.console);
        EXPECT_EQ(Read("a.ini"), a14);
        EXPECT_EQ(Read("b.ini"), b21);
        EXPECT_EQ(Files(), (std::vector<std::string>{"a.ini", "b.ini", "one.xml", "two.xml"}));
    }
    // Up to the limit the run converts.
    context_.largestInput = 35;
    EXPECT_EQ(Run({"two.xml", "-nobackup"}), 0) << console_;
    EXPECT_NE(Read("b.ini").find("Port=80"), std::string::npos);
}

// The null device is written where it is: a temporary file cannot be renamed over it.
TEST_F(ConverterTest, NullDeviceAsOutput) {
    const bool windows = kNativePathStyle == PathStyle::kWindows;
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

// The result for programs: every key, in a check, a conversion and a failed run.
TEST_F(ConverterTest, JsonReportOfACheckAConversionAndAFailure) {
    Write("a.ini", "[Main]\r\nPort=1\r\n");
    Write("b.ini", "[Main]\r\nPort=80\r\n[Main]\r\n");
    Write("s.xml",
          "<Convert><File name='a.ini'/><File name='b.ini'/><Section section_name='Main'>"
          "<Setting setting_name='Port' setting_value='80'/></Section></Convert>");
    const std::string a = Path("a.ini");
    const std::string b = Path("b.ini");
    const std::string scheme = Path("s.xml");
    // Backslashes of Windows paths are escaped in JSON.
    const auto json = [](std::string text) {
        for (std::size_t at = text.find('\\'); at != std::string::npos;
             at = text.find('\\', at + 2)) {
            text.insert(at, 1, '\\');
        }
        return text;
    };
    EXPECT_EQ(Run({"s.xml", "-check", "-diff", "--json", "r.json"}), 2);
    // The reader's warning about the repeated section, as printed (UTF-8), belongs to b.ini.
    std::string check = Read("r.json");
    const std::size_t list = check.find("[\"[WARNING] ");
    const std::size_t end = check.find("\"], \"error\"", list);
    ASSERT_NE(end, std::string::npos) << check;
    const std::string warning = check.substr(list + 2, end - list - 2);
    EXPECT_NE(warning.find("[Main]"), std::string::npos) << warning;
    EXPECT_TRUE(IsValidUtf8(warning));
    check.replace(list + 2, warning.size(), "W");
    EXPECT_EQ(check,
              "{\"status\": \"changes\", \"exitCode\": 2, \"check\": true, \"scheme\": \"" +
                  json(scheme) +
                  "\", \"error\": null, \"warnings\": [], \"files\": [\n"
                  "  {\"input\": \"" +
                  json(a) + "\", \"output\": \"" + json(a) +
                  "\", \"changed\": true, \"backup\": null, \"warnings\": [], \"error\": null, "
                  "\"diff\": \"--- " +
                  json(a) + "\\n+++ " + json(a) +
                  "\\n@@ -1,2 +1,3 @@\\n+\\r\\n [Main]\\r\\n Port=1\\r\\n\"},\n"
                  "  {\"input\": \"" +
                  json(b) + "\", \"output\": \"" + json(b) +
                  "\", \"changed\": true, \"backup\": null, \"warnings\": [\"W\"], "
                  "\"error\": null, \"diff\": \"--- " +
                  json(b) + "\\n+++ " + json(b) +
                  "\\n@@ -1,3 +1,3 @@\\n+\\r\\n [Main]\\r\\n Port=80\\r\\n-[Main]\\r\\n\"}\n]}\n");
    EXPECT_EQ(Read("b.ini"), "[Main]\r\nPort=80\r\n[Main]\r\n");  // a check writes only the report

    EXPECT_EQ(Run({"s.xml", "--json", "r.json"}), 0);
    const std::string report = Read("r.json");
    EXPECT_EQ(report.rfind("{\"status\": \"success\", \"exitCode\": 0, \"check\": false, ", 0), 0u)
        << report;
    EXPECT_NE(
        report.find("\", \"changed\": true, \"backup\": \"" +
                    json(Path("old_version/")).substr(0, json(Path("old_version/")).size() - 1)),
        std::string::npos)
        << report;
    EXPECT_EQ(report.find("\"diff\""), std::string::npos) << report;

    EXPECT_EQ(Run({"missing.xml", "--json", "r.json"}), 1);
    const std::string failure = Read("r.json");
    EXPECT_EQ(failure.rfind("{\"status\": \"failure\", \"exitCode\": 1, \"check\": false, "
                            "\"scheme\": \"" +
                                json(Path("missing.xml")) + "\", \"error\": \"XML schema file '" +
                                json(Path("missing.xml")) + "': ",
                            0),
              0u)
        << failure;
    const std::string tail = "\", \"warnings\": [], \"files\": []}\n";
    EXPECT_EQ(failure.substr(failure.size() - tail.size()), tail) << failure;
}

// A diff larger than what a comparison keeps is written out as it is made from the texts again,
// and is still the diff of the whole texts: in check mode, and in a conversion where the
// input has left its place (moved into the backup folder by the first of two jobs reading it)
// by the time the second job's diff is printed.
TEST_F(ConverterTest, LargeDiffsAreTheWholeTextsDiffs) {
    std::string original;
    for (int i = 0; original.size() <= FileChange::kKeptBytes + (1 << 20); ++i) {
        original += "[S" + std::to_string(i) + "]\r\nv=" + std::to_string(i) +
                    "\r\nw=1\r\nname=a longer value to fill the file\r\n";
    }
    Write("big.ini", original);
    Write("s.xml",
          "<Convert><File name='big.ini' output_file='a.ini'><Section section_name='S*'>"
          "<Setting setting_name='v' setting_value='x'/></Section></File>"
          "<File name='big.ini' output_file='b.ini'><Section section_name='S1*'>"
          "<Setting setting_name='w' setting_to='-'/></Section></File></Convert>");
    EXPECT_EQ(Run({"s.xml", "-check", "-diff"}), 2);
    const std::string check = console_;
    EXPECT_EQ(Run({"s.xml", "-diff"}), 0) << console_.substr(0, 1000);
    const std::string in = Path("big.ini");
    const std::string diffA = ChangeOf(original, Read("a.ini"), in, Path("a.ini"));
    const std::string diffB = ChangeOf(original, Read("b.ini"), in, Path("b.ini"));
    ASSERT_GT(diffA.size(), 2 * original.size());
    EXPECT_TRUE(check.starts_with(diffA + "\nFile '" + in + "' would be converted to file '" +
                                  Path("a.ini") + "': changed" + diffB + "\nFile '" + in +
                                  "' would be converted to file '" + Path("b.ini") +
                                  "': changed\nCheck by"));
    EXPECT_TRUE(console_.starts_with(
        diffA + "\nFile '" + in + "' successfully converted to file '" + Path("a.ini") + "'" +
        diffB + "\nFile '" + in + "' successfully converted to file '" + Path("b.ini") + "'"));
}

// With -files every matching file is a job of the first; one unreadable file among them
// stops the run before anything is written.
TEST_F(ConverterTest, ManyFilesByOnePatternAllOrNothing) {
    Write("s.xml", SchemeFor("placeholder.ini"));
    for (const char* name : {"hosts/h1.ini", "hosts/h2.ini", "hosts/h3.ini"}) {
        Write(name, "[Main]\nPort=1\n");
    }
    Write("hosts/notes.txt", "not matched");
    EXPECT_EQ(Run({"s.xml", "-files", "hosts/h.*\\.ini/", "-nobackup"}), 0) << console_;
    for (const char* name : {"hosts/h1.ini", "hosts/h2.ini", "hosts/h3.ini"}) {
        EXPECT_NE(Read(name).find("Port=80\r\n"), std::string::npos) << name;
    }
    EXPECT_EQ(Read("hosts/notes.txt"), "not matched");

    Write("hosts/h1.ini", "[Main]\nPort=1\n");
    Write("hosts/h3.ini", std::string("[Main]\nPort=1\n\0", 15));  // refused: a NUL byte
    EXPECT_EQ(Run({"s.xml", "-files", "hosts/h.*\\.ini/"}), 1);
    EXPECT_NE(console_.find("while converting '" + Path("hosts/h3.ini")), std::string::npos)
        << console_;
    EXPECT_EQ(Read("hosts/h1.ini"), "[Main]\nPort=1\n");
    EXPECT_EQ(Files("hosts").size(), 4u);  // no backup, no temporary file

    EXPECT_EQ(Run({"s.xml", "-files", "hosts/none\\.ini/"}), 1);
    EXPECT_NE(console_.find("no file name match pattern 'none\\.ini'"), std::string::npos)
        << console_;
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
    AppendUtf16FromUtf8(wide, "[" + razdel + "]\r\n\xD0\xB2\xD0\xB8\xD0\xB4=0\r\n", false);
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
    ASSERT_TRUE(Utf16ToUtf8(written.substr(2), false, text));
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

}  // namespace morvane
