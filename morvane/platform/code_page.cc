/*
 * Translates bytes of two code pages to Unicode and back, and folds letter case, by table lookup.
 * Code page 1251 is handed to the functions of cp1251.h, while the tables for 1252 stand here.
 * ByteIn searches tables derived from CodePointIn on first use, so a change to the forward mapping
 * carries over to the way back. Bytes below 0x80 are ASCII in both pages and have no reverse
 * entry.
 */
#include "morvane/platform/code_page.h"

#include <algorithm>
#include <array>

#include "morvane/platform/case_tables.h"
#include "morvane/platform/cp1251.h"

namespace morvane {
namespace {

// Code points of 0x80-0xFF in code page 1252; the bytes below 0x80 are ASCII.
constexpr char16_t k1252High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,  // 0x88
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,  // 0x98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // 0xA0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // 0xA8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // 0xB8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // 0xC0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // 0xC8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // 0xD0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // 0xD8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // 0xE0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // 0xE8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // 0xF0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // 0xF8
};

// The letters: ASCII, À..Þ / à..þ but for the multiplication sign (0xD7), and four more pairs.
constexpr std::array<LetterPairs, 7> k1252Letters = {{
    {'A', 'a', 26},
    {0xC0, 0xE0, 23},  // À..Ö
    {0xD8, 0xF8, 7},   // Ø..Þ
    {0x8A, 0x9A},      // Š š
    {0x8C, 0x9C},      // Œ œ
    {0x8E, 0x9E},      // Ž ž
    {0x9F, 0xFF},      // Ÿ ÿ
}};

// A partner need not lie 0x20 away: ÿ (0xFF) has its capital at 0x9F, while ß (0xDF) is in no pair
// and stays as it is.
constexpr CaseTables k1252Case = MakeCaseTables(k1252Letters);

// Code point -> byte, for the upper half of a code page, sorted by code point.
struct ReverseEntry {
    char16_t codePoint;
    unsigned char byte;
};
using ReverseTable = std::array<ReverseEntry, 128>;

// Turns the forward mapping round: byte 0x80 of code page 1252 is U+20AC and becomes the entry
// {0x20AC, 0x80}. Narrowing to 16 bits loses nothing, as both pages stay within the first 65,536
// code points.
ReverseTable MakeReverse(CodePage page) {
    ReverseTable table{};
    for (int b = 0x80; b < 0x100; ++b) {
        const char32_t cp = CodePointIn(page, static_cast<unsigned char>(b));
        table[b - 0x80] = {static_cast<char16_t>(cp), static_cast<unsigned char>(b)};
    }
    // The binary search in ByteIn relies on this order. The five undefined bytes of 1252 share
    // U+FFFD and may land in any order among themselves, which does not matter because ByteIn
    // turns U+FFFD away before it searches.
    std::sort(table.begin(), table.end(), [](const ReverseEntry& x, const ReverseEntry& y) {
        return x.codePoint < y.codePoint;
    });
    return table;
}

bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

}  // namespace

std::optional<CodePage> CodePageNamed(std::string_view name) {
    for (const CodePage page : {CodePage::k1251, CodePage::k1252}) {
        const std::string_view number = page == CodePage::k1251 ? "1251" : "1252";
        for (const std::string_view prefix : {"", "cp", "windows-"}) {
            // The empty prefix accepts the bare number, so "1251", "CP1251" and "Windows-1251" all
            // give k1251. The name must match in full: "cp-1251" gives nullopt.
            if (AsciiEqualsIgnoreCase(name, std::string(prefix) + std::string(number))) return page;
        }
    }
    return std::nullopt;
}

const char* CodePageName(CodePage page) {
    return page == CodePage::k1251 ? "windows-1251" : "windows-1252";
}

char32_t CodePointIn(CodePage page, unsigned char byte) {
    if (page == CodePage::k1251) return CodePointOf1251(byte);
    return byte < 0x80 ? byte : static_cast<char32_t>(k1252High[byte - 0x80]);
}

std::optional<unsigned char> ByteIn(CodePage page, char32_t codePoint) {
    if (codePoint < 0x80) return static_cast<unsigned char>(codePoint);
    // Both tables are filled once, on the first call with a code point from 0x80 up; the language
    // makes this initialization thread-safe.
    static const ReverseTable k1251Reverse = MakeReverse(CodePage::k1251);
    static const ReverseTable k1252Reverse = MakeReverse(CodePage::k1252);
    // U+FFFD stands for the undefined bytes: it has no byte of its own.
    if (codePoint == 0xFFFD || codePoint > 0xFFFF) return std::nullopt;
    const ReverseTable& table = page == CodePage::k1251 ? k1251Reverse : k1252Reverse;
    const auto it = std::lower_bound(
        table.begin(), table.end(), codePoint,
        [](const ReverseEntry& entry, char32_t cp) { return entry.codePoint < cp; });
    // lower_bound gives the first entry not below the code point, which may be another one: U+0081
    // in 1252 lands on the entry for U+00A0 and is refused.
    if (it == table.end() || it->codePoint != codePoint) return std::nullopt;
    return it->byte;
}

unsigned char ToUpperIn(CodePage page, unsigned char byte) {
    return page == CodePage::k1251 ? ToUpper1251(byte) : k1252Case.upper[byte];
}

unsigned char ToLowerIn(CodePage page, unsigned char byte) {
    return page == CodePage::k1251 ? ToLower1251(byte) : k1252Case.lower[byte];
}

}  // namespace morvane
