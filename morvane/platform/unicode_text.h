// UTF-8 and UTF-16 text: validation, conversion between the two, and the simple case folding
// of Unicode by which names of UTF-8 and UTF-16 files compare.
//
// Folding is the simple case folding of the Unicode character database for every code point
// of the Basic Multilingual Plane (Latin, Greek, Cyrillic, Armenian, Georgian, ... : "Ё" and
// "ё" fold together, distinct letters never); a code point folds to one code point, though
// its UTF-8 form may be shorter or longer ("K", the Kelvin sign, folds to "k"). The dotted
// and dotless i of Turkish (U+0130, U+0131) fold to themselves, as the simple folding has it.
// Bytes that are not valid UTF-8 compare as themselves, each after every code point.
//
// All functions are pure and may be called from any thread.
#ifndef MORVANE_PLATFORM_UNICODE_TEXT_H_
#define MORVANE_PLATFORM_UNICODE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane {

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool IsValidUtf8(std::string_view text);
// Whether any byte of `text` is 0x80 or above.
bool HasNonAscii(std::string_view text);

// Decodes the code point that begins at text[pos] and advances pos past it. A byte that does
// not begin a well-formed sequence is returned as kInvalidByteBase + the byte, pos past it.
inline constexpr char32_t kInvalidByteBase = 0x110000;
char32_t NextCodePoint(std::string_view text, std::size_t& pos);
// Appends the UTF-8 form of `codePoint` (a code point below 0x110000) to `out`.
void AppendUtf8(std::string& out, char32_t codePoint);

// The simple case folding of a code point (itself when it has none).
char32_t FoldCase(char32_t codePoint);
// Compares two UTF-8 texts code point by code point after folding; a text that is a prefix of
// the other sorts first. Returns <0, 0 or >0.
int CompareIgnoreCaseUtf8(std::string_view a, std::string_view b);
bool EqualsIgnoreCaseUtf8(std::string_view a, std::string_view b);
// `text` with every code point folded (for names: their lower-case form).
std::string FoldUtf8(std::string_view text);

// Converts UTF-16 bytes (without a byte-order mark) to UTF-8. False, with `out` unspecified,
// when the bytes are not well-formed UTF-16: an odd count, or a surrogate without its partner.
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out);
// Converts well-formed UTF-8 to UTF-16 bytes (without a byte-order mark); bytes that are not
// valid UTF-8 each become U+FFFD.
void AppendUtf16FromUtf8(std::string& out, std::string_view utf8, bool bigEndian);

}  // namespace morvane

#endif  // MORVANE_PLATFORM_UNICODE_TEXT_H_
