// Letter case tables of a single-byte code page, built at compile time from its letter pairs.
//
// Used by the code page modules of this folder (cp1251.cc, code_page.cc); not a public API.
#ifndef MORVANE_PLATFORM_CASE_TABLES_H_
#define MORVANE_PLATFORM_CASE_TABLES_H_

#include <array>
#include <cstddef>

namespace morvane {

// `count` upper-case letters from byte `upper` on, whose lower-case letters are the same
// number of bytes from `lower` on (count 1: one pair).
struct LetterPairs {
    int upper = 0;
    int lower = 0;
    int count = 1;
};

// Every byte's upper- and lower-case form; a byte that is no letter of a pair maps to itself.
struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};

    constexpr bool IsUpper(int c) const { return lower[c] != c; }
    constexpr bool IsLower(int c) const { return upper[c] != c; }
};

template <std::size_t N>
constexpr CaseTables MakeCaseTables(const std::array<LetterPairs, N>& letters) {
    CaseTables t;
    for (int c = 0; c < 256; ++c) {
        t.upper[c] = static_cast<unsigned char>(c);
        t.lower[c] = static_cast<unsigned char>(c);
    }
    for (const LetterPairs& run : letters) {
        for (int i = 0; i < run.count; ++i) {
            t.lower[run.upper + i] = static_cast<unsigned char>(run.lower + i);
            t.upper[run.lower + i] = static_cast<unsigned char>(run.upper + i);
        }
    }
    return t;
}

}  // namespace morvane

#endif  // MORVANE_PLATFORM_CASE_TABLES_H_
