// The one ordering and equality of INI section and parameter names.
#ifndef MORVANE_INI_CASE_INSENSITIVE_LESS_H_
#define MORVANE_INI_CASE_INSENSITIVE_LESS_H_

#include <string_view>

#include "morvane/platform/name_folding.h"

namespace morvane {

// Orders names ignoring letter case as `folding` says (morvane/platform/name_folding.h); by
// default byte by byte after upper-casing each byte by the code page 1251 tables (Latin and
// Cyrillic letters fold, whatever the process locale), comparing unsigned values; a name that
// is a prefix of another sorts first. Names are equal when neither sorts before the other, so
// "KEY", "Key" and "key" are one name. Transparent: maps ordered by it can be searched with a
// std::string_view without building a string.
struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return morvane::CompareNames(a, b, folding) < 0;
    }
    NameFolding folding = NameFolding::kCp1251;
};

}  // namespace morvane

#endif  // MORVANE_INI_CASE_INSENSITIVE_LESS_H_
