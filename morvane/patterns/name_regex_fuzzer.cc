// Differential fuzz target for the name-matching automaton: every expression must be accepted
// or refused exactly as std::regex (ECMAScript) refuses it, and match the same texts.
//
// Input: the expression, a NUL byte, the text. Both are kept short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "morvane/patterns/cp1251_regex_traits.h"
#include "morvane/patterns/name_regex.h"

namespace morvane {

namespace {

using StdRegex = std::basic_regex<char, Cp1251RegexTraits>;

// std::regex reads counts in braces into a long without an overflow check: skip inputs where
// that is undefined behaviour.
bool HasLongDigitRun(std::string_view s) {
    int run = 0;
    for (char c : s) {
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        if (run >= 9) return true;
    }
    return false;
}

int FuzzOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    if (split == std::string_view::npos) return 0;
    const std::string pattern(input.substr(0, split));
    const std::string text(input.substr(split + 1));
    if (pattern.size() > 24 || text.size() > 16 || HasLongDigitRun(pattern)) return 0;

    std::optional<std::regex_constants::error_type> ourError;
    std::optional<NameRegex> ours;
    try {
        ours.emplace(pattern);
    } catch (const std::regex_error& e) {
        ourError = e.code();
    }

    std::optional<std::regex_constants::error_type> theirError;
    StdRegex theirs;
    try {
        theirs.imbue(std::locale::classic());
        theirs.assign(pattern, std::regex_constants::ECMAScript);
    } catch (const std::regex_error& e) {
        theirError = e.code();
    }

    if (ourError != theirError) std::abort();
    if (ourError) return 0;
    if (ours->UsesBacktracking()) {
        // Back-references and look-aheads: captures follow ECMAScript here, not std::regex in
        // every corner, so only check that matching ends.
        try {
            ours->FullMatch(text);
        } catch (const RegexLimitError&) {
        }
        return 0;
    }
    // The backtracking matcher and the automaton agree where both apply (with a small budget:
    // many fuzzed expressions backtrack exponentially).
    const std::optional<bool> backtracked = ours->FullMatchByBacktracking(text, 20000);
    if (backtracked && *backtracked != ours->FullMatch(text)) std::abort();
    // std::regex's default matcher backtracks and takes exponential time on nested
    // quantifiers; its polynomial mode (a library extension) gives the same answers.
    StdRegex polynomial;
    polynomial.imbue(std::locale::classic());
    polynomial.assign(pattern,
                      std::regex_constants::ECMAScript | std::regex_constants::__polynomial);
    if (ours->FullMatch(text) != std::regex_match(text, polynomial)) std::abort();
    return 0;
}

}  // namespace

}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return morvane::FuzzOneInput(data, size);
}
