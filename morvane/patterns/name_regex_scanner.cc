/*
 * Splits an expression into tokens, reading the same character differently depending on where it
 * stands. Advance dispatches on state_: '[' and '{' in normal text switch to the bracket or brace
 * rules, and the matching ']' or '}' switches back, so the mode carries over from one call to the
 * next. Each scan consumes at least one character and leaves its result in token_, plus value_ for
 * tokens that have text. Only the shape of single tokens is checked here; balance, ranges and the
 * order of counts are left to the caller.
 */
#include "morvane/patterns/name_regex_scanner.h"

namespace morvane::regex_internal {

namespace rc = std::regex_constants;

namespace {

// Plain comparisons do not depend on the locale and accept bytes from 0x80 up, which may be
// negative as char and which std::isdigit does not allow.
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiHexDigit(char c) {
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

void Scanner::Advance() {
    // The end gives kEof in every mode, so an unclosed "[a" or "a{2" raises no error here; the
    // caller has to notice the missing end token. This check also lets the scan functions call
    // Next() once without testing.
    if (AtEnd()) {
        token_ = Tok::kEof;
        return;
    }
    switch (state_) {
        case State::kNormal:
            ScanNormal();
            break;
        case State::kInBracket:
            ScanInBracket();
            break;
        case State::kInBrace:
            ScanInBrace();
            break;
    }
}

void Scanner::Ord(char c) {
    token_ = Tok::kOrdChar;
    value_.assign(1, c);
}

void Scanner::ScanNormal() {
    const char c = Next();
    static constexpr std::string_view kSpecial = "^$\\.*+?()[]{}|";
    if (c == '\0' || kSpecial.find(c) == std::string_view::npos) {
        Ord(c);
        return;
    }
    switch (c) {
        case '\\':
            if (AtEnd()) Fail(rc::error_escape);
            EatEscape();
            return;
        case '(':
            if (!AtEnd() && Peek() == '?') {
                // Steps over the '?' and fails if nothing follows, so that Next() below stays
                // within the pattern.
                if (++pos_ == p_.size()) Fail(rc::error_paren);
                const char kind = Next();
                if (kind == ':') {
                    token_ = Tok::kSubexprNoGroupBegin;
                } else if (kind == '=' || kind == '!') {
                    token_ = Tok::kLookaheadBegin;
                    value_.assign(1, kind == '=' ? 'p' : 'n');
                } else {
                    Fail(rc::error_paren);
                }
            } else {
                token_ = Tok::kSubexprBegin;
            }
            return;
        case ')':
            token_ = Tok::kSubexprEnd;
            return;
        case '[':
            state_ = State::kInBracket;
            // '^' negates only directly after '['; later in the bracket it is an ordinary
            // character.
            if (!AtEnd() && Peek() == '^') {
                token_ = Tok::kBracketNegBegin;
                ++pos_;
            } else {
                token_ = Tok::kBracketBegin;
            }
            return;
        case '{':
            state_ = State::kInBrace;
            token_ = Tok::kIntervalBegin;
            return;
        // Without an opener these stand for themselves: "a]" is two ordinary characters.
        case ']':
        case '}':
            Ord(c);
            return;
        case '^':
            token_ = Tok::kLineBegin;
            return;
        case '$':
            token_ = Tok::kLineEnd;
            return;
        case '.':
            token_ = Tok::kAnyChar;
            return;
        case '*':
            token_ = Tok::kClosure0;
            return;
        case '+':
            token_ = Tok::kClosure1;
            return;
        case '?':
            token_ = Tok::kOpt;
            return;
        default:  // '|'
            token_ = Tok::kOr;
            return;
    }
}

void Scanner::ScanInBracket() {
    const char c = Next();
    if (c == '-') {
        token_ = Tok::kBracketDash;
    } else if (c == '[') {
        // A '[' inside a bracket is literal unless '.', ':' or '=' follows: "[[a]" holds '[' and
        // 'a'.
        if (AtEnd()) Fail(rc::error_brack);
        const char kind = Peek();
        if (kind == '.') {
            token_ = Tok::kCollSymbol;
            ++pos_;
            EatClass('.');
        } else if (kind == ':') {
            token_ = Tok::kCharClassName;
            ++pos_;
            EatClass(':');
        } else if (kind == '=') {
            token_ = Tok::kEquivClassName;
            ++pos_;
            EatClass('=');
        } else {
            Ord(c);
        }
    } else if (c == ']') {
        token_ = Tok::kBracketEnd;
        state_ = State::kNormal;
    } else if (c == '\\') {
        EatEscape();
    } else {
        Ord(c);
    }
}

// "{2,5}" gives kDupCount "2", kComma, kDupCount "5", kIntervalEnd. Digits stay text of any
// length, so converting them, and any overflow, is the caller's concern.
void Scanner::ScanInBrace() {
    const char c = Next();
    if (IsAsciiDigit(c)) {
        token_ = Tok::kDupCount;
        value_.assign(1, c);
        while (!AtEnd() && IsAsciiDigit(Peek())) value_ += Next();
    } else if (c == ',') {
        token_ = Tok::kComma;
    } else if (c == '}') {
        state_ = State::kNormal;
        token_ = Tok::kIntervalEnd;
    } else {
        Fail(rc::error_badbrace);
    }
}

void Scanner::EatEscape() {
    if (AtEnd()) Fail(rc::error_escape);
    const char c = Next();
    static constexpr char kEscapes[][2] = {{'0', '\0'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                           {'r', '\r'}, {'t', '\t'}, {'v', '\v'}};
    const char* control = nullptr;
    for (const auto& e : kEscapes) {
        if (e[0] == c) control = &e[1];
    }
    // "\b" is a backspace only inside a bracket; elsewhere it falls through to the word boundary.
    // "\0" is taken here too, so a back-reference never starts with 0.
    if (control != nullptr && (c != 'b' || state_ == State::kInBracket)) {
        Ord(*control);
    } else if (c == 'b' || c == 'B') {
        token_ = Tok::kWordBound;
        value_.assign(1, c == 'b' ? 'p' : 'n');
    } else if (c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W') {
        token_ = Tok::kQuotedClass;
        value_.assign(1, c);
    } else if (c == 'c') {
        if (AtEnd()) Fail(rc::error_escape);
        Ord(Next());
    } else if (c == 'x' || c == 'u') {
        value_.clear();
        // Exactly this many digits are read: "\x414" is the number "41" followed by an ordinary
        // '4'.
        const int digits = c == 'x' ? 2 : 4;
        for (int i = 0; i < digits; ++i) {
            if (AtEnd() || !IsAsciiHexDigit(Peek())) Fail(rc::error_escape);
            value_ += Next();
        }
        token_ = Tok::kHexNum;
    } else if (IsAsciiDigit(c)) {
        // Takes all the digits that follow: "\12" is group 12, not group 1 and then '2'.
        value_.assign(1, c);
        while (!AtEnd() && IsAsciiDigit(Peek())) value_ += Next();
        token_ = Tok::kBackref;
    } else {
        Ord(c);
    }
}

void Scanner::EatClass(char delimiter) {
    value_.clear();
    while (!AtEnd() && Peek() != delimiter) value_ += Next();
    // The order matters: each AtEnd() guards the Next() after it. The name ends at the first
    // delimiter, so "[:a:b:]" fails on the 'b', while an empty name passes.
    if (AtEnd() || Next() != delimiter || AtEnd() || Next() != ']') {
        Fail(delimiter == ':' ? rc::error_ctype : rc::error_collate);
    }
}

}  // namespace morvane::regex_internal
