// How the names of one INI file compare: ignoring letter case the way the file's encoding
// writes letters.
//
// A file in an ANSI code page folds its letters by that code page's table (code page 1251:
// Latin and Cyrillic; 1252: Latin with its accented letters), byte by byte. A UTF-8 or UTF-16
// file (held as UTF-8) folds by the simple case folding of Unicode, code point by code point.
//
// All functions are pure and may be called from any thread.
#ifndef MORVANE_PLATFORM_NAME_FOLDING_H_
#define MORVANE_PLATFORM_NAME_FOLDING_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "morvane/platform/code_page.h"
#include "morvane/platform/cp1251.h"
#include "morvane/platform/unicode_text.h"

namespace morvane {

enum class NameFolding : std::uint8_t { kCp1251, kCp1252, kUnicode };

namespace name_folding_detail {
inline int CompareIn1252(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int x = ToUpperIn(CodePage::k1252, static_cast<unsigned char>(a[i]));
        const int y = ToUpperIn(CodePage::k1252, static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
}  // namespace name_folding_detail

// Orders two names ignoring case; a name that is a prefix of the other sorts first. Returns
// <0, 0 or >0.
inline int CompareNames(std::string_view a, std::string_view b, NameFolding folding) {
    switch (folding) {
        case NameFolding::kCp1251:
            return CompareIgnoreCase1251(a, b);
        case NameFolding::kCp1252:
            return name_folding_detail::CompareIn1252(a, b);
        case NameFolding::kUnicode:
            return CompareIgnoreCaseUtf8(a, b);
    }
    return 0;
}

// Whether two names are equal ignoring case.
inline bool EqualNames(std::string_view a, std::string_view b, NameFolding folding) {
    switch (folding) {
        case NameFolding::kCp1251:
            return EqualsIgnoreCase1251(a, b);
        case NameFolding::kCp1252:
            return a.size() == b.size() && name_folding_detail::CompareIn1252(a, b) == 0;
        case NameFolding::kUnicode:
            return EqualsIgnoreCaseUtf8(a, b);
    }
    return false;
}

// The lower-case form of a name, by which name patterns match it.
std::string LowerName(std::string_view name, NameFolding folding);

}  // namespace morvane

#endif  // MORVANE_PLATFORM_NAME_FOLDING_H_
