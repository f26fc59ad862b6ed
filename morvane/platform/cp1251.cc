/*
 * Turns bytes of code page 1251 into class bits, case partners and UTF-8 sequences by table
 * lookup. The letter pairs feed one set of tables, from which both the class bits and the folding
 * arrays are taken, so a byte's class and its folding cannot disagree. A second table holds
 * ready-made UTF-8 sequences worked out from the code points of the upper half. All tables are
 * computed at compile time and never written, so no call has to come first.
 */
#include "morvane/platform/cp1251.h"

#include <array>

#include "morvane/platform/case_tables.h"
#include "morvane/platform/unicode_text.h"

namespace morvane {
namespace {

// The letters: ASCII, А..Я / а..я, and the Cyrillic letters outside the block 0xC0-0xFF.
constexpr std::array<LetterPairs, 17> kLetters = {{
    {'A', 'a', 26},
    {0xC0, 0xE0, 32},
    {0x80, 0x90},  // Ђ ђ
    {0x81, 0x83},  // Ѓ ѓ
    {0x8A, 0x9A},  // Љ љ
    {0x8C, 0x9C},  // Њ њ
    {0x8D, 0x9D},  // Ќ ќ
    {0x8E, 0x9E},  // Ћ ћ
    {0x8F, 0x9F},  // Џ џ
    {0xA1, 0xA2},  // Ў ў
    {0xA3, 0xBC},  // Ј ј
    {0xA5, 0xB4},  // Ґ ґ
    {0xA8, 0xB8},  // Ё ё
    {0xAA, 0xBA},  // Є є
    {0xAF, 0xBF},  // Ї ї
    {0xB2, 0xB3},  // І і
    {0xBD, 0xBE},  // Ѕ ѕ
}};

struct Tables {
    std::array<std::uint8_t, 256> cls{};
    CaseTables letters;
};

// The case tables come first because the loop below asks them which bytes are letters. Bits are
// combined with OR, so a byte may have several classes: space and tab end up with kSpace | kBlank
// = 24, a newline with kSpace = 8 alone. A byte that no step names keeps 0.
constexpr Tables MakeTables() {
    Tables t;
    t.letters = MakeCaseTables(kLetters);
    for (int c = 0; c < 256; ++c) {
        if (t.letters.IsUpper(c)) t.cls[c] |= cp1251_detail::kUpper;
        if (t.letters.IsLower(c)) t.cls[c] |= cp1251_detail::kLower;
    }
    for (int c = '0'; c <= '9'; ++c) t.cls[c] |= cp1251_detail::kDigit;
    for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) t.cls[c] |= cp1251_detail::kSpace;
    for (int c : {' ', '\t'}) t.cls[c] |= cp1251_detail::kBlank;
    return t;
}

constexpr Tables kTables = MakeTables();

// Code points of 0x80-0xFF; the bytes below 0x80 are ASCII.
constexpr char16_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98 (undefined)
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // 0xF8
};

// The UTF-8 bytes of every code page byte, so conversion is one lookup per byte.
struct Utf8Entry {
    // Not NUL-terminated: only the first `size` bytes count. Three are enough because every code
    // point in kHighHalf is below 0x10000.
    char bytes[3];
    std::uint8_t size;
};

constexpr std::array<Utf8Entry, 256> MakeUtf8Table() {
    std::array<Utf8Entry, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const char32_t cp = c < 0x80 ? static_cast<char32_t>(c) : kHighHalf[c - 0x80];
        Utf8Entry& e = table[c];
        if (cp < 0x80) {
            e.bytes[0] = static_cast<char>(cp);
            e.size = 1;
        } else if (cp < 0x800) {
            // Two bytes, for example 0xC0 (А): U+0410 gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x10 =
            // 0x90.
            e.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
            e.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
            e.size = 2;
        } else {
            // Three bytes, for example 0x88 (€): U+20AC gives 0xE2, 0x82, 0xAC.
            e.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
            e.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            e.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
            e.size = 3;
        }
    }
    return table;
}

constexpr std::array<Utf8Entry, 256> kUtf8 = MakeUtf8Table();

}  // namespace

namespace cp1251_detail {
// The extern declarations in the header give these constants external linkage; without them
// constexpr would keep each private to this file and the inline functions would not link.
constexpr std::array<std::uint8_t, 256> kClass = kTables.cls;
constexpr std::array<unsigned char, 256> kToUpper = kTables.letters.upper;
constexpr std::array<unsigned char, 256> kToLower = kTables.letters.lower;
}  // namespace cp1251_detail

std::string ToUpper1251(std::string_view text) {
    std::string out(text);
    // The unsigned char argument selects the one-byte overload from the header, not this function
    // again.
    for (char& c : out) c = static_cast<char>(ToUpper1251(static_cast<unsigned char>(c)));
    return out;
}

std::string ToLower1251(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(ToLower1251(static_cast<unsigned char>(c)));
    return out;
}

char32_t CodePointOf1251(unsigned char c) {
    return c < 0x80 ? static_cast<char32_t>(c) : static_cast<char32_t>(kHighHalf[c - 0x80]);
}

void AppendUtf8From1251(std::string& out, std::string_view text) {
    // Two bytes for each input byte is an estimate: ASCII needs one, € or № three, and append
    // grows the string if it falls short. `text` must not view into `out`, whose buffer may move
    // here.
    out.reserve(out.size() + text.size() * 2);
    for (const char c : text) {
        // Where char is signed, 0xE0 would be -32 and index far outside the table without the
        // cast.
        const Utf8Entry& e = kUtf8[static_cast<unsigned char>(c)];
        out.append(e.bytes, e.size);
    }
}

std::string Cp1251ToUtf8(std::string_view text) {
    std::string out;
    AppendUtf8From1251(out, text);
    return out;
}

void AppendAsUtf8(std::string& out, std::string_view text) {
    // Decided once for the whole text, so one malformed sequence has all of it converted. Bytes
    // valid in both encodings count as UTF-8: 0xD0 0xB4 stays "д" and does not become "Рґ".
    if (IsValidUtf8(text)) {
        out.append(text);
    } else {
        AppendUtf8From1251(out, text);
    }
}

}  // namespace morvane
