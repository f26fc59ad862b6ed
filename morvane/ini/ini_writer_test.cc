/*
 * Checks the text an image is written as, byte for byte, and then what happens to real files on
 * disk. The text tests parse a short input, or build an image by hand, and format it with one
 * fixed time, so the stamp is known in advance. The file tests share a fixture that gives each
 * test its own directory and a small parsed image; they compare the error message, the target's
 * bytes and the directory's file names after a write. The failure cases provoke an uncreatable
 * target, a source that shrinks after reading and a write cut off by a size limit.
 */
#include "morvane/ini/ini_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

#include "morvane/ini/ini_file_image.h"
#include "morvane/ini/ini_reader.h"
#include "morvane/platform/console.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

namespace morvane {

namespace {

// Gives date 2026*10000 + 12*100 + 14 = 20261214 and time 9*10000 + 5*100 + 7 = 90507, five digits
// because the hour is below ten.
const LocalTime kTime{2026, 12, 14, 9, 5, 7, 0};
const char kStamp[] =
    ";\r\n; The date and time to convert a settings file: 20261214/90507\r\n;\r\n";

// The returned string owns its bytes, so it stays valid after the image is destroyed here.
std::string Convert(std::string_view input) {
    ConsoleCapture quiet;
    IniFileImage image;
    ParseIniText(image, input);
    return FormatIniText(image, kTime);
}

TEST(FormatIniText, StampNumbersHaveNoLeadingZerosOrSeparators) {
    const IniFileImage empty;
    EXPECT_EQ(FormatIniText(empty, kTime), kStamp);
    // Midnight plus seven seconds is 0*10000 + 0*100 + 7, printed as a bare "7"; the last field,
    // 999, never reaches the stamp.
    EXPECT_EQ(FormatIniText(empty, {2027, 1, 2, 0, 0, 7, 999}),
              ";\r\n; The date and time to convert a settings file: 20270102/7\r\n;\r\n");
    EXPECT_EQ(FormatIniText(empty, {2027, 10, 31, 23, 59, 59, 0}),
              ";\r\n; The date and time to convert a settings file: 20271031/235959\r\n;\r\n");
}

TEST(FormatIniText, WritesWhatWasReadInTheFixedLayout) {
    struct Case {
        const char* input;
        const char* body;  // after the stamp
    };
    // Some rows pin what is lost or moved: an unindented line with an empty name ("= dropped")
    // disappears, while the indented "\t= src" stays. A lone CR ends a line, so "v=a\rb\r\r\n"
    // gives two lines and its empty ones vanish. Text before the first section stays directly
    // under the stamp, but a comment right above "[S]" goes with that section, after the empty
    // line. Bytes such as \xC0 pass through unchanged.
    const Case cases[] = {
        {"; main\n[Main]\nPort=80\n", "\r\n; main\r\n[Main]\r\nPort=80\r\n"},
        {"[Empty]\n\n\n[Next]\r\n", "\r\n[Empty]\r\n\r\n[Next]\r\n"},
        {"[S]\nkey\nkey2=\nspaced   =  v  \n; c1\n; c2\nlast=1",
         "\r\n[S]\r\nkey\r\nkey2=\r\nspaced=  v  \r\n; c1\r\n; c2\r\nlast=1\r\n"},
        // A line that begins with blanks continues the value above it for many readers: it
        // keeps its blanks, and those around its '='.
        {"[testenv]\ndeps =\n    pytest\n\tmock >= 2\ncommands = x\n",
         "\r\n[testenv]\r\ndeps=\r\n    pytest\r\n\tmock >= 2\r\ncommands= x\r\n"},
        {"[A]\nk=1\n  [B]\n  x = 1 \n  ; remark\n\t= src\n= dropped\n  \n",
         "\r\n[A]\r\nk=1\r\n  [B]\r\n  x = 1 \r\n  ; remark\r\n\t= src\r\n"},
        {"[]\n[B]\nb=1\n[\xC0]\n\xE0=\xE1\n",
         "\r\n[]\r\n\r\n[B]\r\nb=1\r\n\r\n[\xC0]\r\n\xE0=\xE1\r\n"},
        {"[S]\nv=a\rb\r\r\n", "\r\n[S]\r\nv=a\r\nb\r\n"},
        {"; head\n\nk = 1\n; c\n[S]\nx\n; t\n",
         "; head\r\n\r\nk = 1\r\n\r\n; c\r\n[S]\r\nx\r\n; t\r\n"},
        {"no = sections\n; end\n", "no = sections\r\n; end\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.input), kStamp + std::string(c.body)) << c.input;
}

TEST(FormatIniText, PutsTheByteOrderMarkBackFirst) {
    EXPECT_EQ(Convert("\xEF\xBB\xBF[S]\n"), "\xEF\xBB\xBF" + std::string(kStamp) + "\r\n[S]\r\n");
}

// A line break that a scheme put into a name or value is written as CR LF like every other
// line end of the file, and reads back as separate lines.
TEST(FormatIniText, WritesLineBreaksInsideTextsAsTheFileLineEnd) {
    IniFileImage image;
    IniSectionsImaging* section = image.AddSection("S");
    // The LF, the CR LF and the final lone CR each become one CR LF. The final one is followed by
    // the parameter's own line end, hence the empty line that closes the expected text.
    section->AddParameter(image.MakeParameter(image.TakeId(), "k", "1\nnext=2\r\nthird\r", true));
    EXPECT_EQ(FormatIniText(image, kTime),
              std::string(kStamp) + "\r\n[S]\r\nk=1\r\nnext=2\r\nthird\r\n\r\n");
}

// Converting the output again gives the same text: the old stamp is not carried along, and
// leading lines, trailing comments and the byte-order mark stay where they are.
TEST(FormatIniText, OutputConvertsToItself) {
    for (const char* input : {"; top\n[A]\n; c\na = 1\n[B]\nb\n", "[A]\nk=1\n  [B]\n  x=1\n",
                              "[tox]\nenvlist =\n    py3\n  ; not a comment\n",
                              "\xEF\xBB\xBF; top\n\nk = 1\n\n; c\n[A]\na=1\n; end\n",
                              "just = settings\r\n\r\n# and remarks\r\n", "; only\n; comments\n"}) {
        // The first pass may still change line ends and spacing; only the second must change
        // nothing. Both use kTime, so an old stamp kept as leading text would show up as a second
        // one.
        const std::string once = Convert(input);
        EXPECT_EQ(Convert(once), once) << input;
    }
}

// Ids, not names, fix the order: renamed elements keep their place, new ones go last, and a
// copied parameter (same id as its source) goes where its id places it in the target.
TEST(FormatIniText, OrdersSectionsAndParametersById) {
    ConsoleCapture quiet;
    IniFileImage image;
    ParseIniText(image, "[Zeta]\nz=1\nb=2\n[Alpha]\na=1\nc=3\n");
    ASSERT_TRUE(image.RenameSection("Zeta", "Omega"));
    IniSectionsImaging* added = image.AddSection("Added");
    added->AddParameter(ParameterImage(image.TakeId(), "new", "", false));
    // Lookup ignores case: "alpha" finds "Alpha", and "omega" below finds the section under its
    // new name.
    IniSectionsImaging* alpha = image.FindSection("alpha");
    alpha->RenameParameter(alpha->FindParameters("a").front(), "Aa");  // held through the image
    const ParameterImage& b = *image.FindSection("omega")->FindParameters("b").front();
    // Alpha now holds ids 5, 6, 3 in that order, so the writer has to go through ParametersById
    // instead of walking the parameters as stored.
    alpha->AddParameter(b);  // id 3: before a (5) and c (6)

    EXPECT_EQ(FormatIniText(image, kTime), std::string(kStamp) +
                                               "\r\n[Omega]\r\nz=1\r\nb=2\r\n"
                                               "\r\n[Alpha]\r\nb=2\r\nAa=1\r\nc=3\r\n"
                                               "\r\n[Added]\r\nnew\r\n");
}

class WriteIniFileTest : public testing::Test {
protected:
    void SetUp() override {
        // += joins without a separator, giving one relative directory name per test, so tests
        // running side by side in separate processes don't share files.
        dir_ = std::filesystem::path("ini_writer_") +=
            testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what a run that ended before TearDown may have left.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ConsoleCapture quiet;
        ParseIniText(image_, "; c\n[Main]\nPort=80\n");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string PathOf(const char* name) const { return (dir_ / name).string(); }
    static std::string Get(const std::string& path) {
        // Binary mode keeps CR LF from being translated on Windows.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) {
            names.push_back(e.path().filename().string());
        }
        // Directory iteration has no fixed order.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The message WriteIniFile raises, or "" when it succeeds.
    std::string ErrorOf(const std::string& path) const {
        try {
            WriteIniFile(image_, path);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    std::filesystem::path dir_;
    IniFileImage image_;
};

TEST_F(WriteIniFileTest, WritesTheFileWithTheCurrentDateAndReplacesAnOldOne) {
    const std::string path = PathOf("out.ini");
    std::ofstream(path, std::ios::binary) << "old content that is longer than the new one....";
    const LocalTime before = LocalTimeNow();
    ASSERT_EQ(ErrorOf(path), "");
    // The write happens between the two readings, so its date must lie between theirs even if
    // midnight passes. The time number can wrap to 0 then, so it is only checked against its upper
    // bound.
    const LocalTime after = LocalTimeNow();

    const std::string written = Get(path);
    std::smatch stamp;
    ASSERT_TRUE(std::regex_search(written, stamp, std::regex("file: ([0-9]+)/([0-9]+)\r\n")));
    const long date = std::stol(stamp[1]);
    EXPECT_GE(date, before.year * 10000L + before.month * 100L + before.day);
    EXPECT_LE(date, after.year * 10000L + after.month * 100L + after.day);
    EXPECT_LT(std::stol(stamp[2]), 240000);
    EXPECT_EQ(std::regex_replace(written, std::regex("[0-9]+/[0-9]+"), "D/T"),
              ";\r\n; The date and time to convert a settings file: D/T\r\n;\r\n"
              "\r\n; c\r\n[Main]\r\nPort=80\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.ini"});
}

TEST_F(WriteIniFileTest, UncreatableTargetRaisesAndCreatesNothing) {
    std::filesystem::create_directory(dir_ / "folder");
    // One path lacks its parent directory, the other names an existing directory; neither may be
    // replaced or created.
    const std::string paths[] = {PathOf("missing/out.ini"), PathOf("folder")};
    for (const std::string& path : paths) {
        EXPECT_EQ(ErrorOf(path), "Unable to create file [" + path + "]");
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"folder"});
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "folder"));
}

#ifndef _WIN32
// A large file is read as its own pages: when another program cuts it short before the
// output is written, nothing is written and nothing replaced.
TEST_F(WriteIniFileTest, AnInputCutShortWhileConvertedIsNotWritten) {
    const std::string input = PathOf("in.ini");
    {
        std::ofstream out(input, std::ios::binary);
        // A five-digit entry takes 25 bytes, so the file is over 2 MB and its text leaves the
        // writer in several blocks before the source is checked.
        for (int i = 0; i < 100000; ++i) out << "[S" << i << "]\nkey=value " << i << "\n";
    }
    const std::string output = PathOf("out.ini");
    std::ofstream(output, std::ios::binary) << "old";
    IniFileImage image;
    ReadIniFile(image, input);
    // Shrinks the source between reading and writing. WriteIniFile notices once the text is out,
    // gives up before the replacement and names the input, not the output, in its message.
    std::filesystem::resize_file(input, 10);
    try {
        WriteIniFile(image, output);
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), ChangedWhileConvertedMessage(input));
    }
    EXPECT_EQ(Get(output), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"in.ini", "out.ini"}));
}

TEST_F(WriteIniFileTest, FailedWriteRaisesAndKeepsTheOldFile) {
    const std::string path = PathOf("out.ini");
    std::ofstream(path, std::ios::binary) << "old";
    auto* section = image_.FindSection("Main");
    section->AddParameter(image_.MakeParameter(image_.TakeId(), "big",
                                               image_.KeepText(std::string(5000, 'x')), true));
    struct sigaction ignore {
    }, previous{};
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write call return an error instead, so this must come before the limit is
    // lowered.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // 1000 bytes cannot hold the 5000-byte value. Only the soft limit drops, so it can be raised
    // again without privileges.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string error = ErrorOf(path);
    // Restored before the checks, so that later file output of the test process isn't limited, and
    // before the signal's old handling returns.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(error, "Unable to write file [" + path + "]");
    EXPECT_EQ(Get(path), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.ini"});
}
#endif

}  // namespace

}  // namespace morvane
