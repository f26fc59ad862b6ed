/*
 * Checks the INI reader by flattening the image it builds into plain text and comparing that,
 * along with the captured console output, with the expected strings. The table of cases runs
 * ParseIniText on strings, while the tests on the fixture run ReadIniFile on real files in a
 * directory of their own, which brings in encodings, large files and refusals. The encoding test
 * also writes the image out and reads it back. Where warnings are compared, the ConsoleCapture has
 * to exist before the parse that prints them. The tests of failed reads also check that the image
 * was left untouched.
 */
#include "morvane/ini/ini_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "morvane/ini/ini_file_image.h"
#include "morvane/ini/ini_writer.h"
#include "morvane/platform/console.h"
#include "morvane/platform/unicode_text.h"
#include "morvane/platform/warnings.h"

namespace morvane {

namespace {

// "\n[WARNING] Некорректный формат секции [line=" ... "]"
std::string MalformedWarning(std::string_view line) {
    // The Cyrillic is spelled in code page 1251 bytes, exactly as in the reader's own pattern,
    // because the console text is compared byte for byte. `line` is the header without its '[' but
    // otherwise untrimmed: "[broken line " is reported as "broken line " with the blank at its
    // end.
    std::string text =
        "\n[WARNING] \xCD\xE5\xEA\xEE\xF0\xF0\xE5\xEA\xF2\xED\xFB\xE9 \xF4\xEE\xF0\xEC\xE0\xF2 "
        "\xF1\xE5\xEA\xF6\xE8\xE8 [line=";
    text.append(line);
    text.append("]");
    return text;
}

// "\n[WARNING] Обнаружено повторное определение секции [" ... "]. Данные в секции будут
// пропущены."
std::string RepeatedWarning(std::string_view name) {
    // `name` is the repeated header's own spelling after trimming, not that of the section already
    // filed: after [Main], a header [main] is reported as "main".
    std::string text =
        "\n[WARNING] \xCE\xE1\xED\xE0\xF0\xF3\xE6\xE5\xED\xEE \xEF\xEE\xE2\xF2\xEE\xF0\xED\xEE\xE5 "
        "\xEE\xEF\xF0\xE5\xE4\xE5\xEB\xE5\xED\xE8\xE5 \xF1\xE5\xEA\xF6\xE8\xE8 [";
    text.append(name);
    text.append(
        "]. \xC4\xE0\xED\xED\xFB\xE5 \xE2 \xF1\xE5\xEA\xF6\xE8\xE8 \xE1\xF3\xE4\xF3\xF2 "
        "\xEF\xF0\xEE\xEF\xF3\xF9\xE5\xED\xFB.");
    return text;
}

// One line per element in id order: its comment lines, then "#id [section]" or
// "#id <name>=<value>" ("#id <name>" without a value). Also checks that every element is
// filed under its own name.
// The byte-order mark shows as "<BOM>", leading lines as "| <line>", trailing comments as
// "$ <line>".
std::string Dump(const IniFileImage& image) {
    // Ids are part of the dump, so a case also pins down what draws one. Sections and parameters
    // share a single counter, while comments, leading lines, dropped lines and repeated headers
    // take none: "[S]\na=1\n" gives #1 for the section and #2 for the parameter.
    std::string out;
    if (image.Encoding().byteOrderMark) out += "<BOM>\n";
    for (const std::string& line : image.leadingLines) out += "| " + line + "\n";
    // Only this check walks the map itself; the output below goes by SectionsById, so the map's
    // own order cannot change the dump. A failed EXPECT_EQ is recorded against the running test
    // and the dump still completes.
    for (const auto& [key, section] : image.sections) EXPECT_EQ(key, section->sectionImage.name);
    for (const IniSectionsImaging* section : image.SectionsById()) {
        for (const std::string& c : section->sectionImage.comments) out += c + "\n";
        out += '#';
        out += std::to_string(section->sectionImage.id);
        out += " [";
        out += section->Name();
        out += "]\n";
        for (const ParameterImage* p : section->ParametersById()) {
            // A parameter's comments are kept by the image and looked up through it, unlike a
            // section's, which are strings of its own. They come as views, which must become a
            // std::string before "\n" can be added with +.
            for (const std::string_view c : image.CommentsOf(*p)) out += std::string(c) + "\n";
            out += '#';
            out += std::to_string(p->id);
            out += " <";
            out += p->Name();
            out += '>';
            // Keeps a setting with an empty value apart from one without '=': "key=" shows as
            // <key>=<>, "flag" as <flag>. The angle brackets make kept blanks visible, as in
            // <key>=< value > for "key = value ".
            if (p->HasValue()) {
                out += "=<";
                out += p->Value();
                out += '>';
            }
            out += "\n";
        }
    }
    for (const std::string& line : image.trailingComments) out += "$ " + line + "\n";
    return out;
}

struct ReadCase {
    // Shown by PrintTo when a case fails. It is not the test's name, which is the index of the
    // case.
    const char* what;
    std::string text;
    std::string image;     // Dump of the result
    std::string warnings;  // console output
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class ParseIniTextTest : public testing::TestWithParam<ReadCase> {};

// Each case starts from a new image, so its ids begin at 1. The console text is compared whole,
// which makes an empty `warnings` a check that nothing was printed. The case "[ Main ] trailing"
// relies on strict checks being off, as they would report the text after the ']'.
TEST_P(ParseIniTextTest, GivesTheImageAndWarnings) {
    const ReadCase& c = GetParam();
    ConsoleCapture console;
    IniFileImage image;
    ParseIniText(image, c.text);
    EXPECT_EQ(Dump(image), c.image);
    EXPECT_EQ(console.Text(), c.warnings);
}

// FilterStamp looks only for the label, anywhere in the trimmed line; the digits after it are not
// parsed. With two stamps in the lines ";", date, ";", date, "; keep", the first match erases the
// first three lines and the scan resumes at index 0. The second date then has no lone ";" next to
// it and goes by itself, leaving "; keep".
const char kDate[] = "; The date and time to convert a settings file: 20261214/90507";

// In the repeated-section case, "; c" is pending when [main] is refused. The refusal leaves the
// pending comments alone and sets no current section, so b=2 is dropped and "; c" goes to [Other],
// which gets id 3. In the unnamed case, "[ ]" trims to the same empty name as "[]" and so counts
// as a repeat. Cases are named by index because GoogleTest allows only letters, digits and
// underscores in these names, which the descriptions break; a case inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseIniTextTest,
    testing::Values(
        ReadCase{"empty file", "", "", ""},
        ReadCase{"only blanks and comments", "\n\r\n; kept\n", "$ ; kept\n", ""},
        ReadCase{
            "comments, blanks, values kept as written",
            "; top\n[Main]\n\n; port\nPort=80\nkey = value \n\tname\t=\tv\nkey=\nflag\n=dropped\n",
            "; top\n#1 [Main]\n; port\n#2 <Port>=<80>\n#3 <key>=< value >\n#4 <name>=<\tv>\n"
            "#5 <key>=<>\n#6 <flag>\n",
            ""},
        ReadCase{"LF, CR LF and a lone CR all end a line; no final line end",
                 "[S]\r\na=1\nb=2\rc=3\r\r\nd=4\n\re=5\r",
                 "#1 [S]\n#2 <a>=<1>\n#3 <b>=<2>\n#4 <c>=<3>\n#5 <d>=<4>\n#6 <e>=<5>\n", ""},
        ReadCase{"a file with lone CRs only", "; c\r[S]\ra=1\rb=2",
                 "; c\n#1 [S]\n#2 <a>=<1>\n#3 <b>=<2>\n", ""},
        ReadCase{"a UTF-8 byte-order mark does not hide the first header", "\xEF\xBB\xBF[S]\na=1\n",
                 "<BOM>\n#1 [S]\n#2 <a>=<1>\n", ""},
        ReadCase{"odd headers", "[ Main ] trailing\na=1\n[\tx y\t]]\nb=2\n",
                 "#1 [Main]\n#2 <a>=<1>\n#3 [x y]\n#4 <b>=<2>\n", ""},
        ReadCase{"header without ']' keeps the current section and the comments",
                 "[S]\n; c\n[broken line \na=1\n", "#1 [S]\n; c\n#2 <a>=<1>\n",
                 MalformedWarning("broken line ")},
        ReadCase{"header without ']' before any section is kept with the leading lines",
                 "[x\na=1\n[S]\n", "| [x\n| a=1\n#1 [S]\n", MalformedWarning("x")},
        ReadCase{"empty section name: kept, but takes no parameters",
                 "; c\n[]\na=1\n[S]\nb=2\n[ ]\n", "; c\n#1 []\n#2 [S]\n#3 <b>=<2>\n",
                 RepeatedWarning("")},
        ReadCase{"repeated section: its lines dropped, comments wait",
                 "[Main]\na=1\n; c\n[main]\nb=2\n[Other]\nc=3\n",
                 "#1 [Main]\n#2 <a>=<1>\n; c\n#3 [Other]\n#4 <c>=<3>\n", RepeatedWarning("main")},
        ReadCase{"Cyrillic names fold", "[\xC0\xC1]\n[\xE0\xE1]\n[\xA8]\n[\xB8]\nx=1\n",
                 "#1 [\xC0\xC1]\n#2 [\xA8]\n",
                 RepeatedWarning("\xE0\xE1") + RepeatedWarning("\xB8")},
        ReadCase{"equal parameter names all kept in order", "[S]\na=1\nA=2\nb=3\na=4\n",
                 "#1 [S]\n#2 <a>=<1>\n#3 <A>=<2>\n#4 <b>=<3>\n#5 <a>=<4>\n", ""},
        ReadCase{"lines before the first section kept as they stand, up to the last setting",
                 "; about\n\n  key = 1 \n\n; top\n\n[S]\n; c1\n=no name\n \t\n; c2\nk=v\n",
                 "| ; about\n| \n|   key = 1 \n; top\n#1 [S]\n; c1\n; c2\n#2 <k>=<v>\n", ""},
        ReadCase{"a file without sections keeps every line",
                 "# server\nport = 80\n\n#end = 1\n \n; last\n",
                 "| # server\n| port = 80\n| \n| #end = 1\n$ ; last\n", ""},
        ReadCase{"comments after the last element are kept at the end",
                 "[S]\na=1\n; t1\n\n; t2\n[T]\n; t3\n",
                 "#1 [S]\n#2 <a>=<1>\n; t1\n; t2\n#3 [T]\n$ ; t3\n", ""},
        ReadCase{"leading blanks make a parameter line", "[S]\n  ; remark\n\t[x]\n",
                 "#1 [S]\n#2 <; remark>\n#3 <[x]>\n", ""},
        ReadCase{"an earlier stamp is dropped from the first section",
                 std::string(";\n") + kDate + "\n;\n; keep\n[S]\n", "; keep\n#1 [S]\n", ""},
        ReadCase{"stamp lines are trimmed before the test",
                 std::string("; before\n;  \n") + kDate + "\t\n;\t\n[S]\n", "; before\n#1 [S]\n",
                 ""},
        ReadCase{"a version line goes with the ';' after it, not the one before",
                 ";\n; Settings file version: 3\n;\n; keep\n[S]\n", ";\n; keep\n#1 [S]\n", ""},
        ReadCase{"two stamps, and a date line without ';' around it",
                 std::string(";\n") + kDate + "\n;\n" + kDate + "\n; keep\n[S]\n",
                 "; keep\n#1 [S]\n", ""},
        ReadCase{"an earlier stamp is dropped from the top of the leading lines",
                 std::string(";\n") + kDate + "\n;\nkey=1\n;\n" + kDate + "\n[S]\n",
                 "| key=1\n#1 [S]\n", ""},
        ReadCase{"an earlier stamp is dropped from a file of comments alone",
                 std::string(";\n") + kDate + "\n;\n; c\n", "$ ; c\n", ""},
        ReadCase{"a stamp among the trailing comments of a file stays",
                 std::string("[S]\n;\n") + kDate + "\n",
                 std::string("#1 [S]\n$ ;\n$ ") + kDate + "\n", ""},
        ReadCase{"a stamp in the comments of a parameter stays",
                 std::string("[S]\n;\n") + kDate + "\n;\nk=1\n",
                 std::string("#1 [S]\n;\n") + kDate + "\n;\n#2 <k>=<1>\n", ""}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::to_string(info.index); });

class ReadIniFileTest : public testing::Test {
protected:
    void SetUp() override {
        // += joins the texts without a separator, where /= would make a subdirectory: the result
        // is "ini_reader_ReadsTheFileInBinary", for example. The path is relative to the working
        // directory, and the test name in it keeps tests that run side by side out of each other's
        // files.
        dir_ = std::filesystem::path("ini_reader_") +=
            testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what a run that ended before TearDown may have left behind.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(ReadIniFileTest, ReadsTheFileInBinary) {
    const std::string path = (dir_ / "in.ini").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read. Byte 0x1A would end the input on a platform whose text mode treats
    // it as end of file; read in binary it is an ordinary line, here parameter #3 without a value,
    // and z=1 after it still arrives.
    std::ofstream(path, std::ios::binary) << "; c\r\n[S]\r\nk=v\r\n\x1A\r\nz=1";
    IniFileImage image;
    ReadIniFile(image, path);
    EXPECT_EQ(image.fileName, path);
    EXPECT_EQ(Dump(image), "; c\n#1 [S]\n#2 <k>=<v>\n#3 <\x1A>\n#4 <z>=<1>\n");
}

// A file too large to be read in one piece: every byte arrives, and names and values are views
// that stay valid after the image has kept more texts.
TEST_F(ReadIniFileTest, ReadsALargeFileWhole) {
    std::string text = "[S]\r\n";
    // Grows the text to at least 3 MiB. Key number i ends up at index i of the section's
    // parameters, which the last check relies on.
    for (int i = 0; text.size() < (std::size_t{3} << 20); ++i) {
        text += "key" + std::to_string(i) + " = value " + std::to_string(i) + "\r\n";
    }
    text += "last=end";
    const std::string path = (dir_ / "large.ini").string();
    std::ofstream(path, std::ios::binary) << text;
    IniFileImage image;
    ReadIniFile(image, path);
    for (int i = 0; i < 1000; ++i) image.KeepText(std::string(100, 'k'));
    const IniSectionsImaging* section = image.FindSection("S");
    ASSERT_NE(section, nullptr);
    // With an index of up to six digits a line is at most 26 bytes, so 3 MiB takes more than
    // 120,000 of them. This is an ASSERT because the lines below index into the vector.
    ASSERT_GT(section->parameters.size(), 100000u);
    EXPECT_EQ(section->parameters.front().Name(), "key0");
    // Only names are trimmed; the value keeps the blank that follows its '='.
    EXPECT_EQ(section->parameters.front().Value(), " value 0");
    EXPECT_EQ(section->parameters.back().Name(), "last");
    EXPECT_EQ(section->parameters.back().Value(), "end");
    // The final element is "last", so size() - 2 is the highest numbered key. Its name matches its
    // index only if no line before it was lost or doubled.
    const std::size_t last = section->parameters.size() - 2;
    EXPECT_EQ(section->parameters[last].Name(), "key" + std::to_string(last));
}

// The encoding comes from the file; names compare as that encoding writes letters: by Unicode
// folding in UTF-8 and UTF-16 files, by the code page's table in ANSI files. A UTF-16 file is
// written back as UTF-16 with its mark.
TEST_F(ReadIniFileTest, ReadsEachEncodingAndComparesNamesByIt) {
    // "[Сон]\nвид=1\n[Тон]\n[СОН]\nx=1\n" in UTF-8: С/Т and в/г are distinct letters, С/с not.
    const std::string utf8 =
        "[\xD0\xA1\xD0\xBE\xD0\xBD]\n\xD0\xB2\xD0\xB8\xD0\xB4=1\n[\xD0\xA2\xD0\xBE\xD0\xBD]\n"
        "[\xD0\xA1\xD0\x9E\xD0\x9D]\nx=1\n";
    std::string utf16le = "\xFF\xFE";
    // Appends after the mark already in the string; the last argument selects big-endian order.
    AppendUtf16FromUtf8(utf16le, utf8, false);
    std::string utf16be = "\xFE\xFF";
    AppendUtf16FromUtf8(utf16be, utf8, true);
    const struct {
        std::string contents;
        TextForm form;
    } cases[] = {
        {utf8, TextForm::kUtf8},
        {"\xEF\xBB\xBF" + utf8, TextForm::kUtf8},
        {utf16le, TextForm::kUtf16Le},
        {utf16be, TextForm::kUtf16Be},
    };
    const std::string path = (dir_ / "in.ini").string();
    const std::string out = (dir_ / "out.ini").string();
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.contents;
        // Made anew for each case, so that the text compared below holds the warning of this file
        // alone.
        ConsoleCapture capture;
        IniFileImage image;
        ReadIniFile(image, path);
        EXPECT_EQ(image.Encoding().form, c.form);
        EXPECT_EQ(image.Folding(), NameFolding::kUnicode);
        // The third header folds to the first, so it is refused and x=1 is dropped with it.
        EXPECT_EQ(image.sections.size(), 2u);
        ASSERT_NE(image.FindSection("\xD1\x81\xD0\xBE\xD0\xBD"), nullptr);  // сон
        const IniSectionsImaging& son = *image.FindSection("\xD1\x81\xD0\xBE\xD0\xBD");
        EXPECT_TRUE(son.HasParameter("\xD0\x92\xD0\x98\xD0\x94"));   // ВИД
        EXPECT_FALSE(son.HasParameter("\xD0\xB3\xD0\xB8\xD0\xB4"));  // гид
        // The name is expected in UTF-8 for the UTF-16 files too, since their text is converted to
        // UTF-8 before it is parsed.
        EXPECT_EQ(capture.Text(), RepeatedWarning("\xD0\xA1\xD0\x9E\xD0\x9D"));

        WriteIniFile(image, out);
        std::ifstream in(out, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), {});
        IniFileImage again;
        ReadIniFile(again, out);
        EXPECT_EQ(again.Encoding().form, c.form);
        EXPECT_EQ(again.Encoding().byteOrderMark, image.Encoding().byteOrderMark);
        // The stamp that the writer puts on top does not show here: the reader filters it from the
        // comments of the first section.
        EXPECT_EQ(Dump(again), Dump(image));
        // Reading back would not reveal a fault shared by reader and writer, so the raw bytes are
        // checked as well: the mark, then the ';' that opens the stamp as one 16-bit unit. The
        // explicit length 4 is needed because the literal holds a NUL.
        if (c.form == TextForm::kUtf16Le) {
            EXPECT_EQ(written.substr(0, 4), std::string("\xFF\xFE;\0", 4));
        } else if (c.form == TextForm::kUtf16Be) {
            EXPECT_EQ(written.substr(0, 4), std::string("\xFE\xFF\0;", 4));
        }
    }
    // The same bytes in code page 1251 (no valid UTF-8): folded by its table, byte by byte.
    for (const auto page : {CodePage::k1251, CodePage::k1252}) {
        IniFileImage image;
        // 0xC4 starts a two-byte UTF-8 sequence, but 'r' cannot continue it, so the text is not
        // valid UTF-8 and the given code page applies.
        ParseIniText(image, "[\xC4rger]\n[\xE4RGER]\n", page);
        EXPECT_EQ(image.Encoding().form, TextForm::kAnsi);
        EXPECT_EQ(image.Encoding().codePage, page);
        EXPECT_EQ(image.sections.size(), 1u);  // Д/д in 1251, Ä/ä in 1252
    }
    // Pure ASCII is valid UTF-8 too, but without a mark only text with non-ASCII bytes is taken
    // for UTF-8, so this stays ANSI.
    IniFileImage ascii;
    ParseIniText(ascii, "[S]\nk=1\n");
    EXPECT_EQ(ascii.Encoding().form, TextForm::kAnsi);
}

TEST_F(ReadIniFileTest, RefusesWideEncodingsAndBinaryFiles) {
    // Lengths are given explicitly because the literals hold NULs. The first case ends in the unit
    // 0xD800, a high surrogate with nothing after it; the second has an odd byte left over; the
    // third holds a zero unit, which converts to NUL. The fourth also begins with the UTF-16 mark
    // and must still be named UTF-32.
    const struct {
        std::string contents;
        const char* encoding;
    } cases[] = {
        // UTF-16 is read only when well-formed and free of the character NUL.
        {std::string("\xFF\xFE[\0S\0]\0\x00\xD8", 10), "UTF-16 (little-endian"},
        {std::string("\xFE\xFF\0[\0S\0]\0", 9), "UTF-16 (big-endian"},
        {std::string("\xFF\xFE[\0\0\0]\0", 8), "UTF-16 (little-endian"},
        {std::string("\xFF\xFE\0\0[\0\0\0", 8), "UTF-32 (little-endian"},
        {std::string("\0\0\xFE\xFF\0\0\0[", 8), "UTF-32 (big-endian"},
        {std::string("[S]\na=1\0\n", 9), "NUL bytes"},
        // Large files are read in pieces, each looked at as it comes: a NUL in a later piece.
        {"[S]\n" + std::string(3 << 20, 'x') + std::string("\0\n", 2), "NUL bytes"},
    };
    const std::string path = (dir_ / "wide.ini").string();
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.contents;
        IniFileImage image;
        try {
            ReadIniFile(image, path);
            // Reached only when nothing was thrown. The failure is recorded without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.encoding;
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            // Searching backwards from position 0 can match only at the very start, so this tests
            // that the message begins with the prefix.
            EXPECT_EQ(message.rfind("File \"" + path + "\" is not converted: its encoding is ", 0),
                      0u)
                << message;
            EXPECT_NE(message.find(c.encoding), std::string::npos) << message;
        }
        EXPECT_TRUE(image.sections.empty());
        EXPECT_EQ(image.fileName, "");
    }
    EXPECT_FALSE(UnreadableEncoding(""));
    // A UTF-16 mark counts only at the top of the content; further on, the same two bytes are
    // ordinary text.
    EXPECT_FALSE(UnreadableEncoding("\xEF\xBB\xBF[S]\n\xFF\xFE"));
}

// A view of nothing (no buffer behind it, as an empty input can give) reads as an empty file.
TEST(ParseIniTextEmptyViewTest, ReadsAsAnEmptyFile) {
    ConsoleCapture console;
    IniFileImage image;
    // The text is copied into a std::string before it is parsed, so the null pointer of this view
    // is never scanned.
    ParseIniText(image, std::string_view());
    EXPECT_EQ(Dump(image), "");
    EXPECT_EQ(console.Text(), "");
}

TEST(ParseIniTextStrictTest, ReportsTextTheReaderIgnoresOnlyInStrictMode) {
    // (An indented " = v" would be kept: it continues the value above it.)
    const std::string text = "[S] ; note\n= v\n \t\n[T] \t\n[S]x\nk=1\n[]\nk=2\n";
    ConsoleCapture console;
    {
        const WarningScope lenient(false);
        IniFileImage image;
        // Set by hand because ParseIniText does not touch fileName, while the strict messages
        // quote it.
        image.fileName = "f.ini";
        ParseIniText(image, text);
    }
    EXPECT_EQ(console.Text(), RepeatedWarning("S"));  // its line is dropped with this warning
    console.Clear();
    const WarningScope strict(true);
    IniFileImage image;
    image.fileName = "f.ini";
    ParseIniText(image, text);
    EXPECT_EQ(console.Text(),
              "\n[WARNING] File 'f.ini', line 1: the text after ']' of the section header is "
              "ignored: ' ; note'"
              "\n[WARNING] File 'f.ini', line 2: the line is dropped, as it has no setting name: "
              "'= v'"
              "\n[WARNING] File 'f.ini', line 5: the text after ']' of the section header is "
              "ignored: 'x'" +
                  RepeatedWarning("S") +
                  "\n[WARNING] File 'f.ini', line 8: the line is dropped, as the section '[]' "
                  "takes no settings: 'k=2'");
    // The count takes in ordinary warnings too: four strict reports and the one about the repeated
    // section.
    EXPECT_EQ(strict.Count(), 5u);
}

TEST_F(ReadIniFileTest, MissingFileRaisesAndLeavesTheImage) {
    // The second path is an existing directory, which must fail with the same message as a missing
    // file.
    const std::string paths[] = {(dir_ / "missing.ini").string(), dir_.string()};
    for (const std::string& path : paths) {
        IniFileImage image;
        try {
            ReadIniFile(image, path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to open file \"" + path + "\"");
        }
        EXPECT_TRUE(image.sections.empty());
        EXPECT_EQ(image.fileName, "");
        // No id was drawn, so the image could still be used for another read.
        EXPECT_EQ(image.nextId, 1);
    }
}

}  // namespace

}  // namespace morvane
