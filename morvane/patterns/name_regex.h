// NameRegex: a regular expression of the ECMAScript grammar (no options) that tells whether
// a whole text matches it.
//
// Section and setting names come from INI files and patterns from the scheme, so both are
// outside input. A backtracking matcher needs stack and time that grow with the text (a long
// name can overflow the stack) and, for some expressions, exponential time. NameRegex
// therefore runs its own automaton: it keeps the set of all positions the expression can be
// in, one character at a time, without recursion, in time proportional to the length of the
// text times the size of the expression. For expressions without assertions (^, $, \b, \B)
// those sets are cached as a deterministic automaton built while names are matched, so that
// a warm match costs one table look-up per character; the cache is bounded, and beyond its
// bound matching goes on with the sets.
//
// The grammar and its errors are those of the standard library's std::regex with the
// ECMAScript grammar: an expression std::regex rejects raises the same std::regex_error code
// here, and an accepted one matches the same texts. Character classes ("\w", [[:alpha:]], ...)
// come from the code page 1251 tables (cp1251_regex_traits.h), so Cyrillic letters are letters.
//
// Back-references and look-ahead assertions cannot be run by the automaton; expressions that
// use them are matched by backtracking, without recursion (except one level per nested
// look-ahead) and with a budget of steps per text (BacktrackingBudget): a text that needs more
// raises RegexLimitError instead of running for an unbounded time. Their captures follow
// the ECMAScript rules: a group inside a repetition starts afresh at every iteration, an
// optional iteration never matches the empty text, and a back-reference to a group that
// captured nothing matches the empty text.
//
// Limits for every expression: groups nest at most kMaxGroupNesting deep (RegexLimitError,
// code error_complexity), and the expression's automaton is bounded as std::regex bounds its
// own (std::regex_error, code error_space).
//
// FullMatch may be called from several threads at once (the cache has its own lock).
#ifndef MORVANE_PATTERNS_NAME_REGEX_H_
#define MORVANE_PATTERNS_NAME_REGEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

namespace morvane {

// A regular expression error raised by one of NameRegex's safety limits. what() names the
// limit and the expression.
class RegexLimitError : public std::regex_error {
public:
    RegexLimitError(std::regex_constants::error_type code, std::string message)
        : std::regex_error(code), message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class NameRegex {
public:
    static constexpr int kMaxGroupNesting = 256;

    // The steps the backtracking search may take for a text of `length` characters: enough
    // for any expression that backtracks a bounded number of times per character, a few tens
    // of milliseconds at most for one that backtracks without bound.
    static constexpr std::int64_t BacktrackingBudget(std::size_t length) {
        return 1000000 + 100 * static_cast<std::int64_t>(length);
    }

    // Compiles `pattern`. Throws std::regex_error (or RegexLimitError, derived from it) when
    // the expression is invalid or exceeds a limit.
    explicit NameRegex(std::string_view pattern);
    ~NameRegex();
    NameRegex(const NameRegex&) = delete;
    NameRegex& operator=(const NameRegex&) = delete;

    // True when the whole of `text` matches the expression (not a search for a part).
    // Throws RegexLimitError only for an expression with back-references or look-aheads when
    // the text needs more than BacktrackingBudget(text.size()) steps.
    bool FullMatch(std::string_view text) const;

    // The backtracking matcher run on any expression; nullopt after `maxSteps` steps. For tests
    // and fuzzing, which check it against the automaton.
    std::optional<bool> FullMatchByBacktracking(std::string_view text, std::int64_t maxSteps) const;

    const std::string& Pattern() const { return pattern_; }
    // True when the expression needs the backtracking matcher (back-references, look-aheads).
    bool UsesBacktracking() const;

    struct Program;

private:
    std::string pattern_;
    std::unique_ptr<Program> program_;
};

}  // namespace morvane

#endif  // MORVANE_PATTERNS_NAME_REGEX_H_
