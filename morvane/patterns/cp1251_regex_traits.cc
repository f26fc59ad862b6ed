/*
 * Builds a 256-entry table of class bits, one entry per byte value, and answers regex class
 * queries from it. LookupRegexClass turns a class name into a mask of the same bits, so a byte
 * belongs to a named class when the mask and the byte's RegexClassesOf entry share a bit.
 */
#include "morvane/patterns/cp1251_regex_traits.h"

#include <array>

#include "morvane/platform/cp1251.h"

namespace morvane {
namespace {

std::array<std::uint32_t, 256> MakeClassTable() {
    std::array<std::uint32_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const auto c = static_cast<unsigned char>(i);
        std::uint32_t bits = 0;
        if (IsUpper1251(c)) bits |= kRegexUpper | kRegexAlpha;
        if (IsLower1251(c)) bits |= kRegexLower | kRegexAlpha;
        if (IsDigit(c)) bits |= kRegexDigit | kRegexXdigit;
        if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) bits |= kRegexXdigit;
        // Must follow the letter and digit tests above and precede the punctuation test below,
        // which reads kRegexAlnum. For 'F' the bits so far are upper, alpha and xdigit, and this
        // adds alnum and word.
        if (bits & (kRegexAlpha | kRegexDigit)) bits |= kRegexAlnum | kRegexWord;
        if (c == '_') bits |= kRegexWord;
        if (IsSpace(c)) bits |= kRegexSpace;
        if (IsBlank(c)) bits |= kRegexBlank;
        const bool control = c < 0x20 || c == 0x7F;
        if (control) bits |= kRegexCntrl;
        // 0x98 is the one byte the code page leaves undefined.
        if (!control && c != 0x98) {
            bits |= kRegexPrint;
            if (c != ' ') bits |= kRegexGraph;
            // Tests alnum rather than word, so '_' is both a word character and punctuation.
            if (c != ' ' && !(bits & kRegexAlnum)) bits |= kRegexPunct;
        }
        table[i] = bits;
    }
    return table;
}

// Filled during static initialization, so initializers in other source files must not depend on
// it.
const std::array<std::uint32_t, 256> kClassTable = MakeClassTable();

}  // namespace

std::uint32_t RegexClassesOf(unsigned char c) { return kClassTable[c]; }

std::uint32_t LookupRegexClass(std::string_view name, bool icase) {
    struct Entry {
        const char* name;
        std::uint32_t bits;
    };
    static constexpr Entry kNames[] = {
        {"d", kRegexDigit},     {"w", kRegexWord},      {"s", kRegexSpace},
        {"alnum", kRegexAlnum}, {"alpha", kRegexAlpha}, {"blank", kRegexBlank},
        {"cntrl", kRegexCntrl}, {"digit", kRegexDigit}, {"graph", kRegexGraph},
        {"lower", kRegexLower}, {"print", kRegexPrint}, {"punct", kRegexPunct},
        {"space", kRegexSpace}, {"upper", kRegexUpper}, {"xdigit", kRegexXdigit},
    };
    std::string lowered(name);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const Entry& entry : kNames) {
        if (lowered == entry.name) {
            // Each entry holds a single bit, so only "lower" and "upper" pass this test; "alpha"
            // and the rest keep their own bits.
            if (icase && (entry.bits & (kRegexLower | kRegexUpper))) return kRegexAlpha;
            return entry.bits;
        }
    }
    // An empty mask is how regex traits report an unknown class name to std::basic_regex.
    return 0;
}

std::string ToLowerForEquivalence(std::string text) { return ToLower1251(text); }

}  // namespace morvane
