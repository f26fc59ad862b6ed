// The scanner of NameRegex's expressions (internal to morvane/patterns): splits an expression
// into tokens with one token of look-ahead, so that an error in a token is raised when the
// token before it is consumed, as std::regex does. Errors are std::regex_error with the code
// std::regex gives for the same fault.
#ifndef MORVANE_PATTERNS_NAME_REGEX_SCANNER_H_
#define MORVANE_PATTERNS_NAME_REGEX_SCANNER_H_

#include <cstddef>
#include <regex>
#include <string>
#include <string_view>

namespace morvane::regex_internal {

// Raises the error std::regex raises for `code`.
[[noreturn]] inline void Fail(std::regex_constants::error_type code) {
    throw std::regex_error(code);
}

// The kinds of token; Scanner::value() holds a token's text where it has one.
enum class Tok {
    kAnyChar,
    kOrdChar,
    kHexNum,
    kBackref,
    kSubexprBegin,
    kSubexprNoGroupBegin,
    kLookaheadBegin,  // value "n" for a negative look-ahead
    kSubexprEnd,
    kBracketBegin,
    kBracketNegBegin,
    kBracketEnd,
    kIntervalBegin,
    kIntervalEnd,
    kQuotedClass,
    kCharClassName,
    kCollSymbol,
    kEquivClassName,
    kOpt,
    kOr,
    kClosure0,
    kClosure1,
    kLineBegin,
    kLineEnd,
    kWordBound,  // value "n" for \B
    kComma,
    kDupCount,
    kEof,
    kBracketDash,
};

// One scanner per expression; Advance moves to the next token. The constructor reads the
// first token and so may already throw.
class Scanner {
public:
    explicit Scanner(std::string_view pattern) : p_(pattern) { Advance(); }

    Tok token() const { return token_; }
    const std::string& value() const { return value_; }

    void Advance();

private:
    enum class State { kNormal, kInBrace, kInBracket };

    bool AtEnd() const { return pos_ == p_.size(); }
    char Peek() const { return p_[pos_]; }
    char Next() { return p_[pos_++]; }

    void Ord(char c);
    void ScanNormal();
    void ScanInBracket();
    void ScanInBrace();
    void EatEscape();

    // Reads "name<delimiter>]" after "[<delimiter>".
    void EatClass(char delimiter);

    std::string_view p_;
    std::size_t pos_ = 0;
    State state_ = State::kNormal;
    Tok token_ = Tok::kEof;
    std::string value_;
};

}  // namespace morvane::regex_internal

#endif  // MORVANE_PATTERNS_NAME_REGEX_SCANNER_H_
