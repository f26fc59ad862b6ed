#include "morvane/platform/text_encoding.h"

#include <gtest/gtest.h>

#include "morvane/platform/code_page.h"
#include "morvane/platform/name_folding.h"
#include "morvane/platform/unicode_text.h"

namespace morvane {
namespace {

// Names of UTF-8 files fold as Unicode folds them: upper and lower case of one letter are one
// name, distinct letters never (code page 1251's table would take the UTF-8 bytes of С and Т,
// в and г, н and о, Ё and Ѓ for case partners).
TEST(NameFolding, UnicodeFoldsEachLetterWithItsOwnPartnersOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"\xD0\xA1\xD0\xBE\xD0\xBD", "\xD1\x81\xD0\x9E\xD0\x9D", true},   // Сон, сОН
        {"\xD0\xA1\xD0\xBE\xD0\xBD", "\xD0\xA2\xD0\xBE\xD0\xBD", false},  // Сон, Тон
        {"\xD0\xB2\xD0\xB8\xD0\xB4", "\xD0\xB3\xD0\xB8\xD0\xB4", false},  // вид, гид
        {"\xD0\xBD", "\xD0\xBE", false},                                  // н, о
        {"\xD0\x81", "\xD1\x91", true},                                   // Ё, ё
        {"\xD0\x81", "\xD0\x83", false},                                  // Ё, Ѓ
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1",
         true},                                  // ΣΟΦΙΑ, σοφια
        {"\xCF\x82", "\xCE\xA3", true},          // ς, Σ
        {"\xC3\x84rger", "\xC3\xA4RGER", true},  // Ärger, äRGER
        {"\xE2\x84\xAA"
         "ey",
         "key", true},             // the Kelvin sign and k
        {"\xC4\xB1", "i", false},  // dotless i stays itself
        {"Port", "port", true},
        {"Port", "Port1", false},
        {"a\xFF", "A\xFF", true},  // a byte that is not UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EqualNames(c.a, c.b, NameFolding::kUnicode), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(CompareNames(c.a, c.b, NameFolding::kUnicode) == 0, c.equal) << c.a;
        if (c.equal) {
            EXPECT_EQ(LowerName(c.a, NameFolding::kUnicode), LowerName(c.b, NameFolding::kUnicode));
        }
    }
    // A total order: a prefix first, then by folded code point.
    EXPECT_LT(CompareNames("\xD0\xB0", "\xD0\x91", NameFolding::kUnicode), 0);  // а < Б
    EXPECT_LT(CompareNames("key", "KEY1", NameFolding::kUnicode), 0);
}

TEST(NameFolding, CodePagesFoldTheirOwnLetters) {
    EXPECT_TRUE(EqualNames("\xC0\xE1", "\xE0\xC1", NameFolding::kCp1251));  // Аб, аБ
    EXPECT_FALSE(EqualNames("\xD1", "\xD2", NameFolding::kCp1251));         // С, Т
    EXPECT_TRUE(EqualNames("\xC4rger", "\xE4RGER", NameFolding::kCp1252));  // Ärger
    EXPECT_TRUE(EqualNames("\x8A", "\x9A", NameFolding::kCp1252));          // Š, š
    EXPECT_FALSE(EqualNames("\xD7", "\xF7", NameFolding::kCp1252));         // ×, ÷
    EXPECT_EQ(LowerName("\xC4X", NameFolding::kCp1252), "\xE4x");
}

TEST(CodePage, NamesAndBytesOfCharacters) {
    EXPECT_EQ(CodePageNamed("1251"), CodePage::k1251);
    EXPECT_EQ(CodePageNamed("Windows-1252"), CodePage::k1252);
    EXPECT_EQ(CodePageNamed("CP1252"), CodePage::k1252);
    EXPECT_EQ(CodePageNamed("utf-8"), std::nullopt);
    EXPECT_EQ(CodePageNamed("866"), std::nullopt);
    for (const CodePage page : {CodePage::k1251, CodePage::k1252}) {
        for (int b = 0; b < 256; ++b) {
            const char32_t cp = CodePointIn(page, static_cast<unsigned char>(b));
            if (cp == 0xFFFD) {
                EXPECT_EQ(ByteIn(page, cp), std::nullopt);
                continue;
            }
            EXPECT_EQ(ByteIn(page, cp), static_cast<unsigned char>(b)) << b;
        }
    }
    EXPECT_EQ(CodePointIn(CodePage::k1252, 0x80), 0x20ACu);
    EXPECT_EQ(ByteIn(CodePage::k1252, 0x0416), std::nullopt);  // Ж
}

TEST(ConvertText, BetweenCodePagesAndUnicode) {
    const TextEncoding cp1251;
    const TextEncoding cp1252{TextForm::kAnsi, CodePage::k1252, false};
    const TextEncoding utf8{TextForm::kUtf8, CodePage::k1251, false};
    const TextEncoding utf16{TextForm::kUtf16Le, CodePage::k1251, true};
    EXPECT_EQ(ConvertText("\xC2\xE8\xE4", cp1251, utf8), "\xD0\x92\xD0\xB8\xD0\xB4");  // Вид
    EXPECT_EQ(ConvertText("\xD0\x92\xD0\xB8\xD0\xB4", utf16, cp1251), "\xC2\xE8\xE4");
    EXPECT_EQ(ConvertText("\xC2\xE8\xE4", cp1251, cp1252), std::nullopt);  // no Cyrillic there
    EXPECT_EQ(ConvertText("\xC3\xA4", utf8, cp1252), "\xE4");              // ä
    EXPECT_EQ(ConvertText("\xC3\xA4", utf8, cp1251), std::nullopt);
    EXPECT_EQ(ConvertText("\x98", cp1251, utf8), std::nullopt);  // the undefined byte
    EXPECT_EQ(ConvertText("\x98", cp1251, cp1251), "\x98");      // held alike: unchanged
    EXPECT_EQ(ConvertText("plain", cp1252, utf8), "plain");
}

TEST(Utf16, ConvertsBothWaysAndRefusesBrokenText) {
    // "aЖ" and U+1F600 (a surrogate pair).
    const std::string utf8 = "a\xD0\x96\xF0\x9F\x98\x80";
    const std::string le("a\0\x16\x04\x3D\xD8\x00\xDE", 8);
    const std::string be("\0a\x04\x16\xD8\x3D\xDE\x00", 8);
    std::string out;
    ASSERT_TRUE(Utf16ToUtf8(le, false, out));
    EXPECT_EQ(out, utf8);
    ASSERT_TRUE(Utf16ToUtf8(be, true, out));
    EXPECT_EQ(out, utf8);
    std::string back;
    AppendUtf16FromUtf8(back, utf8, false);
    EXPECT_EQ(back, le);
    back.clear();
    AppendUtf16FromUtf8(back, utf8, true);
    EXPECT_EQ(back, be);
    for (const std::string& broken : {std::string("a\0b", 3), std::string("\x3D\xD8", 2),
                                      std::string("\x00\xDE"
                                                  "a\0",
                                                  4),
                                      std::string("\x3D\xD8"
                                                  "a\0",
                                                  4)}) {
        EXPECT_FALSE(Utf16ToUtf8(broken, false, out)) << broken.size();
    }
}

TEST(Utf8, Validation) {
    EXPECT_TRUE(IsValidUtf8("plain \xD0\x96 \xE2\x82\xAC \xF0\x9F\x98\x80"));
    for (const char* bad :
         {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xD0", "\xC2\xE8\xE4"}) {
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
    }
}

}  // namespace
}  // namespace morvane
