// The ANSI code pages a settings file may be written in: Windows code pages 1251 (Cyrillic,
// the default) and 1252 (Western European). Their characters, the bytes of Unicode code
// points, and the case folding of their letters, from fixed tables (no system locale).
//
// All functions are pure and may be called from any thread.
#ifndef MORVANE_PLATFORM_CODE_PAGE_H_
#define MORVANE_PLATFORM_CODE_PAGE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

enum class CodePage : std::uint8_t { k1251, k1252 };

// The code page a name given by a user stands for: "1251", "cp1251", "windows-1251" (and the
// same for 1252), ASCII letter case ignored; nullopt for any other name.
std::optional<CodePage> CodePageNamed(std::string_view name);
// "windows-1251" or "windows-1252".
const char* CodePageName(CodePage page);

// The code point of a byte; a byte the code page leaves undefined maps to U+FFFD.
char32_t CodePointIn(CodePage page, unsigned char byte);
// The byte of a code point; nullopt when the code page has none for it.
std::optional<unsigned char> ByteIn(CodePage page, char32_t codePoint);

// Letters of the code page and their upper-case partners (Latin and Cyrillic for 1251, Latin
// with its accented letters for 1252); other bytes are returned unchanged.
unsigned char ToUpperIn(CodePage page, unsigned char byte);
unsigned char ToLowerIn(CodePage page, unsigned char byte);

}  // namespace morvane

#endif  // MORVANE_PLATFORM_CODE_PAGE_H_
