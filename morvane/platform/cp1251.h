// Character classes, case folding and UTF-8 conversion for text in Windows code page 1251.
//
// Morvane handles all text as code page 1251 bytes. These functions classify and fold those
// bytes from fixed tables, so names compare the same way on every machine, whatever locale the
// process runs in (no Russian locale needs to be installed).
//
// Letters are the Latin A-Z/a-z and the Cyrillic letters of the code page: 0xC0-0xFF (А..я),
// Ё/ё (0xA8/0xB8) and Ђ ђ Ѓ ѓ Љ љ Њ њ Ќ ќ Ћ ћ Џ џ Ў ў Ј ј Ґ ґ Є є Ї ї І і Ѕ ѕ. Every other byte
// (digits, punctuation, the micro sign 0xB5, the no-break space 0xA0, ...) is not a letter
// and folds to itself.
//
// All functions are pure and may be called from any thread.
#ifndef MORVANE_PLATFORM_CP1251_H_
#define MORVANE_PLATFORM_CP1251_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

namespace cp1251_detail {
// Bits of the class table.
enum : std::uint8_t {
    kUpper = 1,
    kLower = 2,
    kDigit = 4,
    kSpace = 8,   // space, \t, \n, \v, \f, \r
    kBlank = 16,  // space and \t
};
extern const std::array<std::uint8_t, 256> kClass;
extern const std::array<unsigned char, 256> kToUpper;
extern const std::array<unsigned char, 256> kToLower;
}  // namespace cp1251_detail

inline bool IsUpper1251(unsigned char c) {
    return cp1251_detail::kClass[c] & cp1251_detail::kUpper;
}
inline bool IsLower1251(unsigned char c) {
    return cp1251_detail::kClass[c] & cp1251_detail::kLower;
}
inline bool IsAlpha1251(unsigned char c) {
    return cp1251_detail::kClass[c] & (cp1251_detail::kUpper | cp1251_detail::kLower);
}
// '0'..'9' only.
inline bool IsDigit(unsigned char c) { return cp1251_detail::kClass[c] & cp1251_detail::kDigit; }
inline bool IsAlnum1251(unsigned char c) { return IsAlpha1251(c) || IsDigit(c); }
// A "word" character as regular expressions see it: a letter, a digit or '_'.
inline bool IsWordChar1251(unsigned char c) { return IsAlnum1251(c) || c == '_'; }
// The ASCII white space: space, \t, \n, \v, \f, \r.
inline bool IsSpace(unsigned char c) { return cp1251_detail::kClass[c] & cp1251_detail::kSpace; }
// Space and tab: the characters that INI names are trimmed of.
inline bool IsBlank(unsigned char c) { return cp1251_detail::kClass[c] & cp1251_detail::kBlank; }

// The upper-case (lower-case) partner of a letter; any other byte is returned unchanged.
inline unsigned char ToUpper1251(unsigned char c) { return cp1251_detail::kToUpper[c]; }
inline unsigned char ToLower1251(unsigned char c) { return cp1251_detail::kToLower[c]; }

// Copies of a text with every byte folded.
std::string ToUpper1251(std::string_view text);
std::string ToLower1251(std::string_view text);

// Compares two texts byte by byte after upper-casing each byte, as unsigned values; a text
// that is a prefix of the other sorts first. Returns <0, 0 or >0.
// Inline: every lookup in the INI image's maps makes several of these comparisons.
inline int CompareIgnoreCase1251(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int x = ToUpper1251(static_cast<unsigned char>(a[i]));
        const int y = ToUpper1251(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
// Compares from the last byte: names that differ mostly differ at their end (key1, key2), so
// a search through many names of one length rejects most after one byte. Only bytes that
// differ are folded.
inline bool EqualsIgnoreCase1251(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = a.size(); i-- > 0;) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y && ToUpper1251(x) != ToUpper1251(y)) return false;
    }
    return true;
}

// The Unicode code point of a byte. The one byte the code page leaves undefined (0x98) maps
// to U+FFFD, the replacement character.
char32_t CodePointOf1251(unsigned char c);

// Converts code page 1251 text to UTF-8. Never fails.
std::string Cp1251ToUtf8(std::string_view text);
// Appends the UTF-8 form of `text` to `out`.
void AppendUtf8From1251(std::string& out, std::string_view text);
// Appends `text` as UTF-8 to `out`: as it is when it is valid UTF-8, otherwise converted from
// code page 1251 (a text from outside may be either).
void AppendAsUtf8(std::string& out, std::string_view text);

}  // namespace morvane

#endif  // MORVANE_PLATFORM_CP1251_H_
