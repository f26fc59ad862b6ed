#include "morvane/platform/cp1251.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "morvane/platform/unicode_text.h"

namespace morvane {
namespace {

// Every upper/lower pair of the code page, Latin and Cyrillic.
struct LetterPair {
    unsigned char upper;
    unsigned char lower;
};

std::vector<LetterPair> AllLetterPairs() {
    std::vector<LetterPair> pairs;
    for (int c = 'A'; c <= 'Z'; ++c)
        pairs.push_back({static_cast<unsigned char>(c), static_cast<unsigned char>(c + 32)});
    for (int c = 0xC0; c <= 0xDF; ++c)
        pairs.push_back({static_cast<unsigned char>(c), static_cast<unsigned char>(c + 32)});
    const LetterPair extra[] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C},
                                {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2},
                                {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA},
                                {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
    pairs.insert(pairs.end(), std::begin(extra), std::end(extra));
    return pairs;
}

TEST(Cp1251, LettersFoldInPairsAndNothingElseFolds) {
    bool isLetter[256] = {};
    for (const LetterPair& p : AllLetterPairs()) {
        SCOPED_TRACE(testing::Message() << std::hex << int(p.upper) << "/" << int(p.lower));
        EXPECT_EQ(ToUpper1251(p.lower), p.upper);
        EXPECT_EQ(ToUpper1251(p.upper), p.upper);
        EXPECT_EQ(ToLower1251(p.upper), p.lower);
        EXPECT_EQ(ToLower1251(p.lower), p.lower);
        EXPECT_TRUE(IsUpper1251(p.upper) && !IsLower1251(p.upper));
        EXPECT_TRUE(IsLower1251(p.lower) && !IsUpper1251(p.lower));
        isLetter[p.upper] = isLetter[p.lower] = true;
    }
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const auto b = static_cast<unsigned char>(c);
        EXPECT_EQ(IsAlpha1251(b), isLetter[c]);
        EXPECT_EQ(IsWordChar1251(b), isLetter[c] || (c >= '0' && c <= '9') || c == '_');
        if (!isLetter[c]) {
            EXPECT_EQ(ToUpper1251(b), b);
            EXPECT_EQ(ToLower1251(b), b);
        }
    }
    // Bytes next to the letters that are not letters: the micro sign, no-break space, №.
    EXPECT_FALSE(IsAlpha1251(0xB5));
    EXPECT_FALSE(IsAlpha1251(0xA0));
    EXPECT_FALSE(IsAlpha1251(0xB9));
}

TEST(Cp1251, DigitsAndSpacesAreAsciiOnly) {
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        EXPECT_EQ(IsDigit(b), c >= '0' && c <= '9') << c;
        EXPECT_EQ(IsSpace(b), c == ' ' || (c >= '\t' && c <= '\r')) << c;
        EXPECT_EQ(IsBlank(b), c == ' ' || c == '\t') << c;
    }
}

// Names equal ignoring case (upper-cased bytes) are those with equal lower-cased bytes, which
// is what patterns match: setting actions rely on it.
TEST(Cp1251, UpperAndLowerCaseFoldTheSameBytesTogether) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const auto x = static_cast<unsigned char>(a);
            const auto y = static_cast<unsigned char>(b);
            ASSERT_EQ(ToUpper1251(x) == ToUpper1251(y), ToLower1251(x) == ToLower1251(y))
                << a << " " << b;
        }
    }
}

TEST(Cp1251, CompareIgnoresCaseAndOrdersByUpperCaseBytes) {
    EXPECT_EQ(CompareIgnoreCase1251("\xC0\xC1", "\xE0\xE1"), 0);  // АБ / аб
    EXPECT_EQ(CompareIgnoreCase1251("\xA8Key", "\xB8KEY"), 0);    // Ёkey / ёKEY
    EXPECT_TRUE(EqualsIgnoreCase1251("Port", "pORT"));
    EXPECT_FALSE(EqualsIgnoreCase1251("Port", "Ports"));
    // Equality agrees with the ordering wherever the texts differ: first, middle, last byte.
    const std::pair<std::string_view, std::string_view> pairs[] = {
        {"key1", "KEY1"}, {"key1", "key2"}, {"key1", "sey1"}, {"kAy1", "key1"},
        {"À¸", "à¨"},     {"À¸", "àÅ"},     {"", ""},         {"a", ""}};
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(EqualsIgnoreCase1251(a, b), CompareIgnoreCase1251(a, b) == 0) << a << " / " << b;
    }
    EXPECT_LT(CompareIgnoreCase1251("Port", "Ports"), 0);  // a prefix sorts first
    EXPECT_GT(CompareIgnoreCase1251("b", "A"), 0);
    // Unsigned comparison: Cyrillic letters sort after Latin ones.
    EXPECT_GT(CompareIgnoreCase1251("\xE0", "z"), 0);
    // '_' (0x5F) sorts after the upper-case Latin letters because letters are compared upper-cased.
    EXPECT_LT(CompareIgnoreCase1251("a", "_"), 0);
    EXPECT_EQ(ToUpper1251(std::string_view("ab\xE0\xB8z1")), "AB\xC0\xA8Z1");
    EXPECT_EQ(ToLower1251(std::string_view("AB\xC0\xA8Z1")), "ab\xE0\xB8z1");
}

TEST(Cp1251, ConvertsToUtf8) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain ASCII\r\n", "plain ASCII\r\n"},
        {"\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},  // Привет
        {"\xA8\xB8", "\xD0\x81\xD1\x91"},                                                  // Ёё
        {"\x88\xB9", "\xE2\x82\xAC\xE2\x84\x96"},                                          // €№
        {"\x98", "\xEF\xBF\xBD"},  // undefined byte: replacement character
        {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(Cp1251ToUtf8(c.in), c.out);

    // Every byte gives a well-formed sequence for its code point.
    for (int c = 0; c < 256; ++c) {
        const std::string s = Cp1251ToUtf8(std::string(1, static_cast<char>(c)));
        const char32_t cp = CodePointOf1251(static_cast<unsigned char>(c));
        char32_t decoded = 0;
        if (s.size() == 1) {
            decoded = static_cast<unsigned char>(s[0]);
        } else if (s.size() == 2) {
            decoded = ((s[0] & 0x1F) << 6) | (s[1] & 0x3F);
        } else {
            ASSERT_EQ(s.size(), 3u);
            decoded = ((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        }
        EXPECT_EQ(decoded, cp) << c;
    }
    EXPECT_EQ(CodePointOf1251(0xC0), U'\u0410');
    EXPECT_EQ(CodePointOf1251(0xFF), U'\u044F');
}

// Texts from outside are UTF-8 or code page 1251: valid UTF-8 stays, anything else is read as
// code page 1251.
TEST(Cp1251, TextsBecomeUtf8AsTheyCame) {
    const struct {
        const char* text;
        bool valid;
        const char* utf8;
    } cases[] = {
        {"plain", true, "plain"},
        {"\xD0\xB4\xD0\xB0", true, "\xD0\xB4\xD0\xB0"},  // "да" in UTF-8
        {"\xE4\xE0", false, "\xD0\xB4\xD0\xB0"},         // "да" in code page 1251
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", true, "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xC0\x80", false, "\xD0\x90\xD0\x82"},  // an overlong NUL
        {"\xED\xA0\x80", false, nullptr},         // a surrogate
        {"\xD0", false, "\xD0\xA0"},              // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsValidUtf8(c.text), c.valid);
        std::string out = "x";
        AppendAsUtf8(out, c.text);
        if (c.utf8 != nullptr) {
            EXPECT_EQ(out, std::string("x") + c.utf8);
        }
        EXPECT_TRUE(IsValidUtf8(out));
    }
}

}  // namespace
}  // namespace morvane
