// Character classes of regular expressions over code page 1251 text.
//
// Regular expressions of the scheme see letters the way the Russian code page does: "\w",
// [[:alpha:]], [[:upper:]] and the other classes take the Cyrillic letters of code page 1251
// as well as the Latin ones, from fixed tables, whatever locale the process runs in.
//
// All functions are pure; any thread may call them.
#ifndef MORVANE_PATTERNS_CP1251_REGEX_TRAITS_H_
#define MORVANE_PATTERNS_CP1251_REGEX_TRAITS_H_

#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

namespace morvane {

// Bits of a character class set.
enum RegexClass : std::uint32_t {
    kRegexAlnum = 1u << 0,
    kRegexAlpha = 1u << 1,
    kRegexBlank = 1u << 2,  // space and tab
    kRegexCntrl = 1u << 3,  // 0x00-0x1F and 0x7F
    kRegexDigit = 1u << 4,  // '0'-'9'
    kRegexGraph = 1u << 5,  // printable and not a space
    kRegexLower = 1u << 6,
    kRegexPrint = 1u << 7,  // not a control character and not the undefined byte 0x98
    kRegexPunct = 1u << 8,  // graphic and not a letter or digit
    kRegexSpace = 1u << 9,  // space, \t, \n, \v, \f, \r
    kRegexUpper = 1u << 10,
    kRegexXdigit = 1u << 11,
    kRegexWord = 1u << 12,  // letter, digit or '_': the "\w" class
};

// The classes that byte `c` belongs to.
std::uint32_t RegexClassesOf(unsigned char c);

// The class set named by `name` as written in "[[:name:]]" or after a backslash: "d", "w",
// "s", "alnum", "alpha", "blank", "cntrl", "digit", "graph", "lower", "print", "punct",
// "space", "upper", "xdigit"; ASCII letter case is ignored. With `icase`, "lower" and "upper"
// mean "alpha". Returns 0 for any other name.
std::uint32_t LookupRegexClass(std::string_view name, bool icase = false);

// The primary collation key of a text: the text lower-cased by the code page 1251 tables.
std::string ToLowerForEquivalence(std::string text);

// Traits for std::basic_regex that classify characters by the tables above, and whose
// equivalence classes ("[[=a=]]") ignore code page 1251 letter case. Collating element names
// ("[[.space.]]") are the standard traits' ones.
class Cp1251RegexTraits : public std::regex_traits<char> {
public:
    using char_class_type = std::uint32_t;

    template <typename It>
    std::string transform_primary(It first, It last) const {
        return ToLowerForEquivalence(std::string(first, last));
    }

    template <typename It>
    char_class_type lookup_classname(It first, It last, bool icase = false) const {
        return LookupRegexClass(std::string(first, last), icase);
    }

    bool isctype(char c, char_class_type classes) const {
        return (RegexClassesOf(static_cast<unsigned char>(c)) & classes) != 0;
    }
};

}  // namespace morvane

#endif  // MORVANE_PATTERNS_CP1251_REGEX_TRAITS_H_
