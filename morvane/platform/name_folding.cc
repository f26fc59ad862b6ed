/*
 * Lowers a name for pattern matching, through FoldUtf8 for Unicode names and byte by byte, with
 * the length unchanged, for code pages.
 */
#include "morvane/platform/name_folding.h"

namespace morvane {

std::string LowerName(std::string_view name, NameFolding folding) {
    if (folding == NameFolding::kUnicode) return FoldUtf8(name);
    const CodePage page = folding == NameFolding::kCp1251 ? CodePage::k1251 : CodePage::k1252;
    std::string out(name);
    for (char& c : out) c = static_cast<char>(ToLowerIn(page, static_cast<unsigned char>(c)));
    return out;
}

}  // namespace morvane
