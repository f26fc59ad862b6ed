#include "morvane/patterns/name_regex.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <locale>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "morvane/patterns/cp1251_regex_traits.h"

namespace morvane {

namespace rc = std::regex_constants;

namespace {

// std::regex refuses an expression whose automaton grows beyond this many states. The
// compiler below counts the states std::regex would create, in the order it creates them, so
// that it refuses exactly the same expressions with the same error.
constexpr std::int64_t kStdStateLimit = 100000;

// Counts in braces are read with saturation at this value: anything near it exceeds the
// state limit anyway, and the arithmetic can never overflow.
constexpr std::int64_t kCountCeiling = 1000000000;

[[noreturn]] void Fail(rc::error_type code) { throw std::regex_error(code); }

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiHexDigit(char c) {
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// ---------------------------------------------------------------------------------------------
// Scanner: splits the expression into tokens with one token of look-ahead, so that an error in
// a token is raised when the token before it is consumed, as std::regex does.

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

class Scanner {
public:
    explicit Scanner(std::string_view pattern) : p_(pattern) { Advance(); }

    Tok token() const { return token_; }
    const std::string& value() const { return value_; }

    void Advance() {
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

private:
    enum class State { kNormal, kInBrace, kInBracket };

    bool AtEnd() const { return pos_ == p_.size(); }
    char Peek() const { return p_[pos_]; }
    char Next() { return p_[pos_++]; }

    void Ord(char c) {
        token_ = Tok::kOrdChar;
        value_.assign(1, c);
    }

    void ScanNormal() {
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

    void ScanInBracket() {
        const char c = Next();
        if (c == '-') {
            token_ = Tok::kBracketDash;
        } else if (c == '[') {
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

    void ScanInBrace() {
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

    void EatEscape() {
        if (AtEnd()) Fail(rc::error_escape);
        const char c = Next();
        static constexpr char kEscapes[][2] = {{'0', '\0'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                               {'r', '\r'}, {'t', '\t'}, {'v', '\v'}};
        const char* control = nullptr;
        for (const auto& e : kEscapes) {
            if (e[0] == c) control = &e[1];
        }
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
            const int digits = c == 'x' ? 2 : 4;
            for (int i = 0; i < digits; ++i) {
                if (AtEnd() || !IsAsciiHexDigit(Peek())) Fail(rc::error_escape);
                value_ += Next();
            }
            token_ = Tok::kHexNum;
        } else if (IsAsciiDigit(c)) {
            value_.assign(1, c);
            while (!AtEnd() && IsAsciiDigit(Peek())) value_ += Next();
            token_ = Tok::kBackref;
        } else {
            Ord(c);
        }
    }

    // Reads "name<delimiter>]" after "[<delimiter>".
    void EatClass(char delimiter) {
        value_.clear();
        while (!AtEnd() && Peek() != delimiter) value_ += Next();
        if (AtEnd() || Next() != delimiter || AtEnd() || Next() != ']') {
            Fail(delimiter == ':' ? rc::error_ctype : rc::error_collate);
        }
    }

    std::string_view p_;
    std::size_t pos_ = 0;
    State state_ = State::kNormal;
    Tok token_ = Tok::kEof;
    std::string value_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The automaton: a Thompson NFA over bytes, with the nodes a backtracking run needs for
// capture groups, back-references and look-aheads.

struct NameRegex::Program {
    enum class Kind : std::uint8_t {
        kSet,              // consumes one byte of `sets[arg]`
        kEpsilon,          //
        kSplit,            // `next` first, then `alt`
        kAssert,           // `assertion` holds at this position
        kMatch,            // the end of the whole expression
        kGroupOpen,        // capture group `arg` starts here
        kGroupClose,       // capture group `arg` ends here
        kBackref,          // the text captured by group `arg` (backtracking only)
        kLookahead,        // the sub-automaton at `alt` matches here (`negative`: does not)
        kLookaheadAccept,  // the end of a look-ahead's sub-automaton
        kIterationStart,   // a repetition's body starts: groups [groupLo, groupHi) are reset
                           // and register `arg` (if >= 0) takes the position (-1 if `negative`)
        kIterationCheck,   // a repetition's body ends: it fails when empty (position equals
                           // register `arg`), so that optional iterations never match nothing
    };
    enum class Assertion : std::uint8_t { kBegin, kEnd, kWordBoundary, kNotWordBoundary };

    struct State {
        Kind kind = Kind::kEpsilon;
        Assertion assertion = Assertion::kBegin;
        bool negative = false;
        std::int32_t next = -1;  // the following state; -1 while not yet linked
        std::int32_t alt = -1;   // the second branch of a split; a look-ahead's sub-automaton
        std::int32_t arg = -1;   // set index, group number or register (a state index)
        std::int32_t groupLo = 0;
        std::int32_t groupHi = 0;
    };

    std::vector<State> states;
    std::vector<std::bitset<256>> sets;
    std::int32_t start = -1;
    std::int32_t groups = 1;         // capture groups, the whole expression (0) included
    bool hasAssertions = false;      // assertions depend on the position: no deterministic cache
    bool needsBacktracking = false;  // back-references or look-aheads

    // Whole-text match by the automaton (no back-references or look-aheads).
    bool FullMatch(std::string_view text) const;
    // Whole-text match by backtracking; nullopt when it needed more than `maxSteps` steps.
    std::optional<bool> Backtrack(std::string_view text, std::int64_t maxSteps) const;

private:
    // The deterministic automaton, built lazily: each of its states is a set of automaton
    // states (the kSet states reachable after reading some text), with its transitions filled
    // in as texts need them. Names are short and patterns few, so it stays small; it is
    // bounded by kMaxDfaStates all the same.
    struct Dfa {
        std::vector<std::vector<std::int32_t>> members;         // kSet states, ascending
        std::vector<char> accepting;                            // the accepting state is reachable
        std::vector<std::int32_t> transitions;                  // 256 per state; -1: not yet known
        std::map<std::vector<std::int32_t>, std::int32_t> ids;  // by members + accepting
        std::vector<std::uint32_t> mark;                        // scratch for closures
        std::uint32_t generation = 0;
        std::int32_t start = -1;
    };
    static constexpr std::size_t kMaxDfaStates = 512;

    bool SimulateNfa(std::string_view text) const;
    // Runs the deterministic automaton; false in `complete` when it outgrew its bound.
    bool RunDfa(std::string_view text, bool& complete) const;
    // The DFA state for the closure of `seeds`; -1 when the DFA is full.
    std::int32_t DfaStateFor(const std::vector<std::int32_t>& seeds) const;

    mutable std::mutex dfaMutex_;  // guards dfa_
    mutable Dfa dfa_;
};

namespace {

using Program = NameRegex::Program;
using State = Program::State;
using Kind = Program::Kind;

// A piece of the automaton under construction. Its states are exactly the states
// [lo, states.size()) at the time the piece is complete; only `end` has an unlinked `next`.
// `stdStates` is the number of states std::regex's automaton has for the same piece (its
// copies of a piece copy that many states).
struct Frag {
    std::int32_t start = -1;
    std::int32_t end = -1;
    std::int32_t lo = -1;
    std::int64_t stdStates = 0;
};

// The capture groups [lo, hi) that a quantified atom holds.
struct GroupRange {
    std::int32_t lo = 0;
    std::int32_t hi = 0;
};

// What the last item of a bracket expression was: ranges start only after a character.
struct BracketLast {
    enum class Type { kNone, kChar, kClass } type = Type::kNone;
    char ch = 0;
};

class Compiler {
public:
    Compiler(std::string_view pattern, Program& program)
        : pattern_(pattern), scanner_(pattern), program_(program) {
        traits_.imbue(std::locale::classic());
    }

    // Parses the whole expression and links the automaton. Throws std::regex_error.
    void Compile() {
        Count(1);  // the group around the whole expression, opened
        subexprCount_ = 1;
        parenStack_.push_back(0);
        const Frag body = Disjunction();
        if (!Match(Tok::kEof)) Fail(rc::error_paren);
        Count(2);  // the whole-expression group, closed, and the accepting state
        const std::int32_t match = Add(State{Kind::kMatch});
        Link(body.end, match);
        program_.start = body.start;
        program_.groups = static_cast<std::int32_t>(subexprCount_);
        program_.needsBacktracking = needsBacktracking_;
        for (const State& state : program_.states) {
            if (state.kind == Kind::kAssert) program_.hasAssertions = true;
        }
    }

private:
    // ---- tokens

    bool Match(Tok token) {
        if (scanner_.token() != token) return false;
        value_ = scanner_.value();
        scanner_.Advance();
        return true;
    }

    static std::int64_t IntValue(const std::string& digits, int radix) {
        std::int64_t v = 0;
        for (char c : digits) {
            int d = 0;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            } else {
                d = c - 'A' + 10;
            }
            v = std::min(v * radix + d, kCountCeiling);
        }
        return v;
    }

    bool TryChar(char& c) {
        if (Match(Tok::kHexNum)) {
            c = static_cast<char>(static_cast<unsigned char>(IntValue(value_, 16) & 0xFF));
            return true;
        }
        if (Match(Tok::kOrdChar)) {
            c = value_[0];
            return true;
        }
        return false;
    }

    // ---- automaton building

    void Count(std::int64_t states) {
        stdStates_ += states;
        if (stdStates_ > kStdStateLimit) Fail(rc::error_space);
    }

    std::int32_t Add(State state) {
        program_.states.push_back(state);
        return static_cast<std::int32_t>(program_.states.size() - 1);
    }

    State& At(std::int32_t i) { return program_.states[static_cast<std::size_t>(i)]; }
    void Link(std::int32_t from, std::int32_t to) { At(from).next = to; }

    Frag Node(State state, std::int64_t stdStates) {
        const std::int32_t i = Add(state);
        return Frag{i, i, i, stdStates};
    }

    Frag SetFrag(const std::bitset<256>& set) {
        program_.sets.push_back(set);
        State s{Kind::kSet};
        s.arg = static_cast<std::int32_t>(program_.sets.size() - 1);
        return Node(s, 1);
    }

    Frag AssertFrag(Program::Assertion assertion) {
        State s{Kind::kAssert};
        s.assertion = assertion;
        return Node(s, 1);
    }

    Frag Concat(const Frag& a, const Frag& b) {
        Link(a.end, b.start);
        return Frag{a.start, b.end, a.lo, a.stdStates + b.stdStates};
    }

    // The start of one iteration of a repetition's body `f`: resets the body's groups and
    // sets register `reg` to the position (or to -1 when `unset`).
    std::int32_t IterationStart(const Frag& f, GroupRange groups, std::int32_t reg, bool unset) {
        State s{Kind::kIterationStart};
        s.arg = reg;
        s.negative = unset;
        s.groupLo = groups.lo;
        s.groupHi = groups.hi;
        s.next = f.start;
        return Add(s);
    }

    std::int32_t IterationCheck(std::int32_t reg) {
        State s{Kind::kIterationCheck};
        s.arg = reg;
        return Add(s);
    }

    std::int32_t Split(std::int32_t more, std::int32_t less, bool lazy) {
        State s{Kind::kSplit};
        s.next = lazy ? less : more;
        s.alt = lazy ? more : less;
        return Add(s);
    }

    // f repeated any number of times (zero included); an iteration may not be empty.
    Frag Star(const Frag& f, GroupRange groups, bool lazy) {
        const std::int32_t exit = Add(State{Kind::kEpsilon});
        const std::int32_t enter = IterationStart(f, groups, -1, false);
        At(enter).arg = enter;
        const std::int32_t check = IterationCheck(enter);
        const std::int32_t split = Split(enter, exit, lazy);
        Link(f.end, check);
        Link(check, split);
        return Frag{split, exit, f.lo, 0};
    }

    // f once, then any number of times; only the later iterations may not be empty.
    Frag Plus(const Frag& f, GroupRange groups, bool lazy) {
        const std::int32_t exit = Add(State{Kind::kEpsilon});
        const std::int32_t enter = IterationStart(f, groups, -1, false);
        At(enter).arg = enter;
        const std::int32_t first = IterationStart(f, groups, enter, true);
        const std::int32_t check = IterationCheck(enter);
        const std::int32_t split = Split(enter, exit, lazy);
        Link(f.end, check);
        Link(check, split);
        return Frag{first, exit, f.lo, 0};
    }

    // f or nothing; f may not match nothing.
    Frag Optional(const Frag& f, GroupRange groups, bool lazy) {
        const std::int32_t exit = Add(State{Kind::kEpsilon});
        const std::int32_t enter = IterationStart(f, groups, -1, false);
        At(enter).arg = enter;
        const std::int32_t check = IterationCheck(enter);
        const std::int32_t split = Split(enter, exit, lazy);
        Link(f.end, check);
        Link(check, exit);
        return Frag{split, exit, f.lo, 0};
    }

    // A copy of the states [f.lo, hi) appended at the end.
    Frag Clone(const Frag& f, std::int32_t hi) {
        auto& states = program_.states;
        const auto base = static_cast<std::int32_t>(states.size());
        const std::int32_t offset = base - f.lo;
        for (std::int32_t i = f.lo; i < hi; ++i) {
            State s = states[static_cast<std::size_t>(i)];
            if (s.next >= 0) s.next += offset;
            if (s.alt >= 0) s.alt += offset;
            // Registers are state indices: each copy gets its own.
            if ((s.kind == Kind::kIterationStart || s.kind == Kind::kIterationCheck) &&
                s.arg >= 0) {
                s.arg += offset;
            }
            states.push_back(s);
        }
        return Frag{f.start + offset, f.end + offset, base, f.stdStates};
    }

    // f{min,max}, max = min + extra, or f{min,} when `infinite`.
    Frag Repeat(const Frag& f, GroupRange groups, std::int64_t min, bool infinite,
                std::int64_t extra, bool lazy) {
        const std::int64_t copies = min + (infinite ? 1 : extra);
        if (copies == 0) {
            // Nothing of f remains reachable: drop its states.
            program_.states.resize(static_cast<std::size_t>(f.lo));
            return Node(State{Kind::kEpsilon}, 0);
        }
        const auto hi = static_cast<std::int32_t>(program_.states.size());
        std::vector<Frag> parts{f};
        for (std::int64_t i = 1; i < copies; ++i) parts.push_back(Clone(f, hi));
        Frag result;
        bool any = false;
        const auto append = [&](const Frag& part) {
            result = any ? Concat(result, part) : part;
            any = true;
        };
        for (std::int64_t i = 0; i < min; ++i) {
            // A mandatory iteration: its groups start afresh, no emptiness check.
            Frag part = parts[static_cast<std::size_t>(i)];
            part.start = IterationStart(part, groups, -1, true);
            append(part);
        }
        if (infinite) {
            append(Star(parts.back(), groups, lazy));
        } else if (extra > 0) {
            // The optional iterations are nested: once one is skipped, all later ones are, so
            // that a backtracking search meets each count of iterations once.
            const std::int32_t exit = Add(State{Kind::kEpsilon});
            std::int32_t after = exit;
            for (std::int64_t i = copies - 1; i >= min; --i) {
                const Frag& part = parts[static_cast<std::size_t>(i)];
                const std::int32_t enter = IterationStart(part, groups, -1, false);
                At(enter).arg = enter;
                const std::int32_t check = IterationCheck(enter);
                Link(part.end, check);
                Link(check, after);
                after = Split(enter, exit, lazy);
            }
            append(Frag{after, exit, f.lo, 0});
        }
        result.lo = f.lo;
        return result;
    }

    // ---- grammar

    void EnterGroup() {
        if (++depth_ > NameRegex::kMaxGroupNesting) {
            throw RegexLimitError(
                rc::error_complexity,
                "The regular expression '" + std::string(pattern_) + "' nests groups more than " +
                    std::to_string(NameRegex::kMaxGroupNesting) + " levels deep.");
        }
    }
    void LeaveGroup() { --depth_; }

    Frag Disjunction() {
        Frag left = Alternative();
        while (Match(Tok::kOr)) {
            const Frag right = Alternative();
            Count(2);
            const std::int32_t exit = Add(State{Kind::kEpsilon});
            Link(left.end, exit);
            Link(right.end, exit);
            State split{Kind::kSplit};
            split.next = left.start;
            split.alt = right.start;
            const std::int32_t s = Add(split);
            left = Frag{s, exit, left.lo, left.stdStates + right.stdStates + 2};
        }
        return left;
    }

    Frag Alternative() {
        Frag sequence;
        bool any = false;
        Frag term;
        while (Term(term)) {
            sequence = any ? Concat(sequence, term) : term;
            any = true;
        }
        Count(1);
        const Frag tail = Node(State{Kind::kEpsilon}, 1);
        return any ? Concat(sequence, tail) : tail;
    }

    bool Term(Frag& out) {
        if (Assertion(out)) return true;
        const auto groupsBefore = static_cast<std::int32_t>(subexprCount_);
        if (!Atom(out)) return false;
        const GroupRange groups{groupsBefore, static_cast<std::int32_t>(subexprCount_)};
        while (Quantifier(out, groups)) {
        }
        return true;
    }

    bool Assertion(Frag& out) {
        if (Match(Tok::kLineBegin)) {
            Count(1);
            out = AssertFrag(Program::Assertion::kBegin);
        } else if (Match(Tok::kLineEnd)) {
            Count(1);
            out = AssertFrag(Program::Assertion::kEnd);
        } else if (Match(Tok::kWordBound)) {
            Count(1);
            out = AssertFrag(value_[0] == 'n' ? Program::Assertion::kNotWordBoundary
                                              : Program::Assertion::kWordBoundary);
        } else if (Match(Tok::kLookaheadBegin)) {
            needsBacktracking_ = true;
            const bool negative = value_[0] == 'n';
            EnterGroup();
            const Frag inner = Disjunction();
            LeaveGroup();
            if (!Match(Tok::kSubexprEnd)) Fail(rc::error_paren);
            Count(2);
            const std::int32_t accept = Add(State{Kind::kLookaheadAccept});
            Link(inner.end, accept);
            State node{Kind::kLookahead};
            node.alt = inner.start;
            node.negative = negative;
            const std::int32_t i = Add(node);
            out = Frag{i, i, inner.lo, inner.stdStates + 2};
        } else {
            return false;
        }
        return true;
    }

    bool Quantifier(Frag& f, GroupRange groups) {
        if (Match(Tok::kClosure0)) {
            const bool lazy = Match(Tok::kOpt);
            Count(1);
            const std::int64_t stdStates = f.stdStates + 1;
            f = Star(f, groups, lazy);
            f.stdStates = stdStates;
        } else if (Match(Tok::kClosure1)) {
            const bool lazy = Match(Tok::kOpt);
            Count(1);
            const std::int64_t stdStates = f.stdStates + 1;
            f = Plus(f, groups, lazy);
            f.stdStates = stdStates;
        } else if (Match(Tok::kOpt)) {
            const bool lazy = Match(Tok::kOpt);
            Count(2);
            const std::int64_t stdStates = f.stdStates + 2;
            f = Optional(f, groups, lazy);
            f.stdStates = stdStates;
        } else if (Match(Tok::kIntervalBegin)) {
            if (!Match(Tok::kDupCount)) Fail(rc::error_badbrace);
            const std::int64_t min = IntValue(value_, 10);
            bool infinite = false;
            std::int64_t extra = 0;
            if (Match(Tok::kComma)) {
                if (Match(Tok::kDupCount)) {
                    extra = IntValue(value_, 10) - min;
                } else {
                    infinite = true;
                }
            }
            if (!Match(Tok::kIntervalEnd)) Fail(rc::error_brace);
            const bool lazy = Match(Tok::kOpt);
            // std::regex: a leading state, the mandatory copies, then either one more copy in
            // a loop or a closing state and the optional copies, each with a branch state.
            Count(1);
            Count(min * f.stdStates);
            std::int64_t stdStates = 1 + min * f.stdStates;
            if (infinite) {
                Count(f.stdStates + 1);
                stdStates += f.stdStates + 1;
            } else {
                if (extra < 0) Fail(rc::error_badbrace);
                Count(1);
                Count(extra * (f.stdStates + 1));
                stdStates += 1 + extra * (f.stdStates + 1);
            }
            f = Repeat(f, groups, min, infinite, extra, lazy);
            f.stdStates = stdStates;
        } else {
            return false;
        }
        return true;
    }

    bool Atom(Frag& out) {
        char c = 0;
        if (Match(Tok::kAnyChar)) {
            Count(1);
            std::bitset<256> set;
            set.set();
            set.reset('\n');
            set.reset('\r');
            out = SetFrag(set);
        } else if (TryChar(c)) {
            Count(1);
            std::bitset<256> set;
            set.set(static_cast<unsigned char>(c));
            out = SetFrag(set);
        } else if (Match(Tok::kBackref)) {
            needsBacktracking_ = true;
            const std::int64_t index = IntValue(value_, 10);
            if (index >= subexprCount_) Fail(rc::error_backref);
            for (std::int64_t open : parenStack_) {
                if (index == open) Fail(rc::error_backref);
            }
            Count(1);
            State s{Kind::kBackref};
            s.arg = static_cast<std::int32_t>(index);
            out = Node(s, 1);
        } else if (Match(Tok::kQuotedClass)) {
            const bool negated = value_[0] == 'D' || value_[0] == 'S' || value_[0] == 'W';
            const std::uint32_t classes = LookupRegexClass(value_);
            if (classes == 0) Fail(rc::error_collate);
            std::bitset<256> set;
            for (int i = 0; i < 256; ++i) {
                const bool in = traits_.isctype(static_cast<char>(i), classes);
                set[static_cast<std::size_t>(i)] = in != negated;
            }
            Count(1);
            out = SetFrag(set);
        } else if (Match(Tok::kSubexprNoGroupBegin)) {
            Count(1);
            const Frag head = Node(State{Kind::kEpsilon}, 1);
            EnterGroup();
            const Frag inner = Disjunction();
            LeaveGroup();
            if (!Match(Tok::kSubexprEnd)) Fail(rc::error_paren);
            out = Concat(head, inner);
        } else if (Match(Tok::kSubexprBegin)) {
            Count(1);
            const auto group = static_cast<std::int32_t>(subexprCount_);
            parenStack_.push_back(subexprCount_++);
            State open{Kind::kGroupOpen};
            open.arg = group;
            const Frag head = Node(open, 1);
            EnterGroup();
            const Frag inner = Disjunction();
            LeaveGroup();
            if (!Match(Tok::kSubexprEnd)) Fail(rc::error_paren);
            parenStack_.pop_back();
            Count(1);
            State close{Kind::kGroupClose};
            close.arg = group;
            const Frag tail = Node(close, 1);
            out = Concat(Concat(head, inner), tail);
        } else {
            return BracketExpression(out);
        }
        return true;
    }
    // ---- bracket expressions

    struct Bracket {
        bool negated = false;
        std::vector<char> chars;
        std::vector<std::pair<char, char>> ranges;
        std::uint32_t classes = 0;
        std::vector<std::uint32_t> negatedClasses;
        std::vector<std::string> equivalences;
    };

    bool BracketExpression(Frag& out) {
        const bool negated = Match(Tok::kBracketNegBegin);
        if (!negated && !Match(Tok::kBracketBegin)) return false;
        Bracket bracket;
        bracket.negated = negated;
        BracketLast last;
        char c = 0;
        if (TryChar(c)) {
            last = {BracketLast::Type::kChar, c};
        } else if (Match(Tok::kBracketDash)) {
            last = {BracketLast::Type::kChar, '-'};  // a dash first is a plain character
        }
        while (ExpressionTerm(last, bracket)) {
        }
        if (last.type == BracketLast::Type::kChar) bracket.chars.push_back(last.ch);
        Count(1);
        out = SetFrag(BuildSet(bracket));
        return true;
    }

    bool ExpressionTerm(BracketLast& last, Bracket& bracket) {
        if (Match(Tok::kBracketEnd)) return false;
        const auto pushChar = [&](char ch) {
            if (last.type == BracketLast::Type::kChar) bracket.chars.push_back(last.ch);
            last = {BracketLast::Type::kChar, ch};
        };
        const auto pushClass = [&] {
            if (last.type == BracketLast::Type::kChar) bracket.chars.push_back(last.ch);
            last = {BracketLast::Type::kClass, 0};
        };
        char c = 0;
        if (Match(Tok::kCollSymbol)) {
            const std::string symbol = traits_.lookup_collatename(value_.begin(), value_.end());
            if (symbol.empty()) Fail(rc::error_collate);
            bracket.chars.push_back(symbol[0]);
            if (symbol.size() == 1) {
                pushChar(symbol[0]);
            } else {
                pushClass();
            }
        } else if (Match(Tok::kEquivClassName)) {
            pushClass();
            const std::string symbol = traits_.lookup_collatename(value_.begin(), value_.end());
            if (symbol.empty()) Fail(rc::error_collate);
            bracket.equivalences.push_back(traits_.transform_primary(symbol.begin(), symbol.end()));
        } else if (Match(Tok::kCharClassName)) {
            pushClass();
            AddClass(bracket, value_, false);
        } else if (TryChar(c)) {
            pushChar(c);
        } else if (Match(Tok::kBracketDash)) {
            if (Match(Tok::kBracketEnd)) {
                pushChar('-');  // "-]": the dash is a plain character
                return false;
            }
            if (last.type == BracketLast::Type::kClass) Fail(rc::error_range);
            if (last.type == BracketLast::Type::kChar) {
                if (TryChar(c)) {
                    MakeRange(bracket, last.ch, c);
                } else if (Match(Tok::kBracketDash)) {
                    MakeRange(bracket, last.ch, '-');
                } else {
                    Fail(rc::error_range);
                }
                last = {};
            } else {
                pushChar('-');
            }
        } else if (Match(Tok::kQuotedClass)) {
            pushClass();
            AddClass(bracket, value_, value_[0] == 'D' || value_[0] == 'S' || value_[0] == 'W');
        } else {
            Fail(rc::error_brack);
        }
        return true;
    }

    static void AddClass(Bracket& bracket, const std::string& name, bool negated) {
        const std::uint32_t classes = LookupRegexClass(name);
        if (classes == 0) Fail(rc::error_collate);
        if (negated) {
            bracket.negatedClasses.push_back(classes);
        } else {
            bracket.classes |= classes;
        }
    }

    // Ranges compare characters as the (signed) char values std::regex compares.
    static void MakeRange(Bracket& bracket, char first, char last) {
        if (first > last) Fail(rc::error_range);
        bracket.ranges.emplace_back(first, last);
    }

    std::bitset<256> BuildSet(const Bracket& bracket) const {
        std::bitset<256> set;
        for (int i = 0; i < 256; ++i) {
            const char ch = static_cast<char>(i);
            bool in =
                std::find(bracket.chars.begin(), bracket.chars.end(), ch) != bracket.chars.end();
            for (const auto& range : bracket.ranges) {
                in = in || (range.first <= ch && ch <= range.second);
            }
            in = in || traits_.isctype(ch, bracket.classes);
            if (!in && !bracket.equivalences.empty()) {
                const std::string key = traits_.transform_primary(&ch, &ch + 1);
                in = std::find(bracket.equivalences.begin(), bracket.equivalences.end(), key) !=
                     bracket.equivalences.end();
            }
            for (std::uint32_t classes : bracket.negatedClasses) {
                in = in || !traits_.isctype(ch, classes);
            }
            set[static_cast<std::size_t>(i)] = in != bracket.negated;
        }
        return set;
    }

    std::string_view pattern_;
    Scanner scanner_;
    Program& program_;
    Cp1251RegexTraits traits_;
    std::string value_;
    std::int64_t stdStates_ = 0;
    std::int64_t subexprCount_ = 0;
    std::vector<std::int64_t> parenStack_;
    int depth_ = 0;
    bool needsBacktracking_ = false;
};

}  // namespace

namespace {

bool IsWordAt(std::string_view text, std::size_t i) {
    return (RegexClassesOf(static_cast<unsigned char>(text[i])) & kRegexWord) != 0;
}

// Whether `assertion` holds between text[pos - 1] and text[pos].
bool AssertionHolds(Program::Assertion assertion, std::string_view text, std::size_t pos) {
    switch (assertion) {
        case Program::Assertion::kBegin:
            return pos == 0;
        case Program::Assertion::kEnd:
            return pos == text.size();
        case Program::Assertion::kWordBoundary:
        case Program::Assertion::kNotWordBoundary: {
            const bool left = pos > 0 && IsWordAt(text, pos - 1);
            const bool right = pos < text.size() && IsWordAt(text, pos);
            return (left != right) == (assertion == Program::Assertion::kWordBoundary);
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Matching: the set of live states advances one character at a time.

bool NameRegex::Program::FullMatch(std::string_view text) const {
    if (!hasAssertions) {
        bool complete = true;
        const bool matched = RunDfa(text, complete);
        if (complete) return matched;
    }
    return SimulateNfa(text);
}

std::int32_t NameRegex::Program::DfaStateFor(const std::vector<std::int32_t>& seeds) const {
    Dfa& dfa = dfa_;
    if (dfa.mark.size() != states.size()) dfa.mark.assign(states.size(), 0);
    ++dfa.generation;
    std::vector<std::int32_t> members;
    std::vector<std::int32_t> stack(seeds.rbegin(), seeds.rend());
    bool accepting = false;
    while (!stack.empty()) {
        const std::int32_t s = stack.back();
        stack.pop_back();
        auto& mark = dfa.mark[static_cast<std::size_t>(s)];
        if (mark == dfa.generation) continue;
        mark = dfa.generation;
        const State& state = states[static_cast<std::size_t>(s)];
        switch (state.kind) {
            case Kind::kSet:
                members.push_back(s);
                break;
            case Kind::kMatch:
                accepting = true;
                break;
            case Kind::kEpsilon:
            case Kind::kGroupOpen:
            case Kind::kGroupClose:
            case Kind::kIterationStart:
            case Kind::kIterationCheck:
            case Kind::kAssert:  // never here: programs with assertions do not use the DFA
                stack.push_back(state.next);
                break;
            case Kind::kBackref:
            case Kind::kLookahead:
            case Kind::kLookaheadAccept:
                break;  // only in programs that are run by backtracking
            case Kind::kSplit:
                stack.push_back(state.alt);
                stack.push_back(state.next);
                break;
        }
    }
    std::sort(members.begin(), members.end());
    // The key is the members and, last, whether the state accepts.
    std::vector<std::int32_t> key = members;
    key.push_back(accepting ? 1 : 0);
    const auto found = dfa.ids.find(key);
    if (found != dfa.ids.end()) return found->second;
    if (dfa.members.size() >= kMaxDfaStates) return -1;
    const auto id = static_cast<std::int32_t>(dfa.members.size());
    dfa.ids.emplace(std::move(key), id);
    dfa.members.push_back(std::move(members));
    dfa.accepting.push_back(accepting ? 1 : 0);
    dfa.transitions.resize(dfa.transitions.size() + 256, -1);
    return id;
}

bool NameRegex::Program::RunDfa(std::string_view text, bool& complete) const {
    std::lock_guard<std::mutex> lock(dfaMutex_);
    Dfa& dfa = dfa_;
    if (dfa.start < 0) {
        dfa.start = DfaStateFor({start});
        if (dfa.start < 0) {
            complete = false;
            return false;
        }
    }
    std::int32_t current = dfa.start;
    std::vector<std::int32_t> seeds;
    for (const char ch : text) {
        // A state without members reads nothing more: the rest of the text cannot match.
        if (dfa.members[static_cast<std::size_t>(current)].empty()) return false;
        const auto c = static_cast<unsigned char>(ch);
        const std::int32_t known = dfa.transitions[static_cast<std::size_t>(current) * 256 + c];
        if (known < 0) {
            seeds.clear();
            for (std::int32_t s : dfa.members[static_cast<std::size_t>(current)]) {
                const State& state = states[static_cast<std::size_t>(s)];
                if (sets[static_cast<std::size_t>(state.arg)][c]) seeds.push_back(state.next);
            }
            const std::int32_t target = DfaStateFor(seeds);
            if (target < 0) {
                complete = false;
                return false;
            }
            dfa.transitions[static_cast<std::size_t>(current) * 256 + c] = target;
            current = target;
        } else {
            current = known;
        }
    }
    return dfa.accepting[static_cast<std::size_t>(current)] != 0;
}

bool NameRegex::Program::SimulateNfa(std::string_view text) const {
    const std::size_t n = text.size();
    std::vector<std::uint32_t> mark(states.size(), 0);
    std::uint32_t generation = 0;
    std::vector<std::int32_t> current;
    std::vector<std::int32_t> next;
    std::vector<std::int32_t> stack;
    bool matched = false;

    // Adds the states reachable from `seed` without consuming a character at position `pos`
    // to `list`; notes whether the accepting state is among them.
    const auto addClosure = [&](std::vector<std::int32_t>& list, std::int32_t seed,
                                std::size_t pos) {
        stack.push_back(seed);
        while (!stack.empty()) {
            const std::int32_t s = stack.back();
            stack.pop_back();
            if (mark[static_cast<std::size_t>(s)] == generation) continue;
            mark[static_cast<std::size_t>(s)] = generation;
            const State& state = states[static_cast<std::size_t>(s)];
            switch (state.kind) {
                case Kind::kSet:
                    list.push_back(s);
                    break;
                case Kind::kMatch:
                    if (pos == n) matched = true;
                    break;
                case Kind::kEpsilon:
                case Kind::kGroupOpen:
                case Kind::kGroupClose:
                case Kind::kIterationStart:
                case Kind::kIterationCheck:
                    stack.push_back(state.next);
                    break;
                case Kind::kBackref:
                case Kind::kLookahead:
                case Kind::kLookaheadAccept:
                    break;  // only in programs that are run by backtracking
                case Kind::kSplit:
                    // Pushed in reverse so that the first branch is explored first; the order
                    // does not change the result.
                    stack.push_back(state.alt);
                    stack.push_back(state.next);
                    break;
                case Kind::kAssert: {
                    const bool holds = AssertionHolds(state.assertion, text, pos);
                    if (holds) stack.push_back(state.next);
                    break;
                }
            }
        }
    };

    ++generation;
    addClosure(current, start, 0);
    for (std::size_t pos = 0; pos < n && !current.empty(); ++pos) {
        const auto c = static_cast<unsigned char>(text[pos]);
        ++generation;
        next.clear();
        for (std::int32_t s : current) {
            const State& state = states[static_cast<std::size_t>(s)];
            if (sets[static_cast<std::size_t>(state.arg)][c]) addClosure(next, state.next, pos + 1);
        }
        current.swap(next);
    }
    return matched;
}

// ---------------------------------------------------------------------------------------------
// Backtracking, for expressions with back-references or look-aheads: a depth-first search
// over the automaton with an explicit stack of choices (no recursion except one level per
// nested look-ahead) and a budget of steps.

namespace {

struct BudgetExceeded {};

class Backtracker {
public:
    Backtracker(const Program& program, std::string_view text, std::int64_t maxSteps)
        : program_(program),
          text_(text),
          maxSteps_(maxSteps),
          values_(static_cast<std::size_t>(3 * program.groups) + program.states.size(), -1) {}

    // Whether the whole text matches; throws BudgetExceeded.
    bool Run() { return Search(program_.start, 0, false); }

private:
    struct Choice {
        std::int32_t state;
        std::int64_t pos;
        std::size_t undoSize;
    };

    // The values of the run: per capture group the position where it was last opened and the
    // start and end of its capture (-1: none), then one register per automaton state for the
    // repetitions. Every change is logged so that backtracking undoes it.
    std::size_t OpenSlot(std::int32_t group) const { return 3 * static_cast<std::size_t>(group); }
    std::size_t StartSlot(std::int32_t group) const { return OpenSlot(group) + 1; }
    std::size_t EndSlot(std::int32_t group) const { return OpenSlot(group) + 2; }
    std::size_t RegisterSlot(std::int32_t state) const {
        return 3 * static_cast<std::size_t>(program_.groups) + static_cast<std::size_t>(state);
    }

    void Set(std::size_t slot, std::int64_t value) {
        if (values_[slot] == value) return;
        undo_.emplace_back(slot, values_[slot]);
        values_[slot] = value;
    }

    void Rollback(std::size_t size) {
        while (undo_.size() > size) {
            values_[undo_.back().first] = undo_.back().second;
            undo_.pop_back();
        }
    }

    // Searches from `state` at `pos` for the accepting state at the end of the text (or, for a
    // look-ahead's sub-automaton, its end anywhere). On success the choices made are dropped
    // (a look-ahead is atomic) and the changes of values kept; on failure both are undone.
    bool Search(std::int32_t state, std::int64_t pos, bool lookahead) {
        const std::size_t choiceBase = choices_.size();
        const std::size_t undoBase = undo_.size();
        const auto n = static_cast<std::int64_t>(text_.size());
        for (;;) {
            if (++steps_ > maxSteps_) throw BudgetExceeded{};
            const State& s = program_.states[static_cast<std::size_t>(state)];
            bool ok = true;
            switch (s.kind) {
                case Kind::kSet:
                    if (pos < n &&
                        program_.sets[static_cast<std::size_t>(s.arg)][static_cast<unsigned char>(
                            text_[static_cast<std::size_t>(pos)])]) {
                        ++pos;
                        state = s.next;
                    } else {
                        ok = false;
                    }
                    break;
                case Kind::kEpsilon:
                    state = s.next;
                    break;
                case Kind::kSplit:
                    choices_.push_back(Choice{s.alt, pos, undo_.size()});
                    state = s.next;
                    break;
                case Kind::kAssert:
                    ok = AssertionHolds(s.assertion, text_, static_cast<std::size_t>(pos));
                    state = s.next;
                    break;
                case Kind::kMatch:
                case Kind::kLookaheadAccept:
                    if (lookahead == (s.kind == Kind::kLookaheadAccept) &&
                        (lookahead || pos == n)) {
                        choices_.resize(choiceBase);
                        return true;
                    }
                    ok = false;
                    break;
                case Kind::kGroupOpen:
                    Set(OpenSlot(s.arg), pos);
                    state = s.next;
                    break;
                case Kind::kGroupClose:
                    Set(StartSlot(s.arg), values_[OpenSlot(s.arg)]);
                    Set(EndSlot(s.arg), pos);
                    state = s.next;
                    break;
                case Kind::kBackref: {
                    // A group that captured nothing (yet) matches the empty text.
                    const std::int64_t start = values_[StartSlot(s.arg)];
                    const std::int64_t end = values_[EndSlot(s.arg)];
                    const std::int64_t length = end - start;
                    if (end < 0) {
                        state = s.next;
                    } else if (n - pos >= length &&
                               text_.compare(static_cast<std::size_t>(pos),
                                             static_cast<std::size_t>(length), text_,
                                             static_cast<std::size_t>(start),
                                             static_cast<std::size_t>(length)) == 0) {
                        pos += length;
                        state = s.next;
                    } else {
                        ok = false;
                    }
                    break;
                }
                case Kind::kLookahead: {
                    const std::size_t before = undo_.size();
                    const bool found = Search(s.alt, pos, true);
                    if (found != s.negative) {
                        state = s.next;  // a positive look-ahead keeps its captures
                    } else {
                        Rollback(before);
                        ok = false;
                    }
                    break;
                }
                case Kind::kIterationStart:
                    for (std::int32_t g = s.groupLo; g < s.groupHi; ++g) {
                        Set(StartSlot(g), -1);
                        Set(EndSlot(g), -1);
                    }
                    if (s.arg >= 0) Set(RegisterSlot(s.arg), s.negative ? -1 : pos);
                    state = s.next;
                    break;
                case Kind::kIterationCheck:
                    ok = values_[RegisterSlot(s.arg)] != pos;
                    state = s.next;
                    break;
            }
            if (ok) continue;
            if (choices_.size() == choiceBase) {
                Rollback(undoBase);
                return false;
            }
            const Choice choice = choices_.back();
            choices_.pop_back();
            Rollback(choice.undoSize);
            state = choice.state;
            pos = choice.pos;
        }
    }

    const Program& program_;
    std::string_view text_;
    std::int64_t maxSteps_;
    std::int64_t steps_ = 0;
    std::vector<std::int64_t> values_;
    std::vector<std::pair<std::size_t, std::int64_t>> undo_;
    std::vector<Choice> choices_;
};

}  // namespace

std::optional<bool> NameRegex::Program::Backtrack(std::string_view text,
                                                  std::int64_t maxSteps) const {
    try {
        return Backtracker(*this, text, maxSteps).Run();
    } catch (const BudgetExceeded&) {
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------

NameRegex::NameRegex(std::string_view pattern)
    : pattern_(pattern), program_(std::make_unique<Program>()) {
    Compiler compiler(pattern, *program_);
    compiler.Compile();
}

NameRegex::~NameRegex() = default;

bool NameRegex::UsesBacktracking() const { return program_->needsBacktracking; }

std::optional<bool> NameRegex::FullMatchByBacktracking(std::string_view text,
                                                       std::int64_t maxSteps) const {
    return program_->Backtrack(text, maxSteps);
}

bool NameRegex::FullMatch(std::string_view text) const {
    if (!program_->needsBacktracking) return program_->FullMatch(text);
    const std::int64_t budget = BacktrackingBudget(text.size());
    const std::optional<bool> matched = program_->Backtrack(text, budget);
    if (matched) return *matched;
    std::string shown(text.substr(0, 40));
    if (text.size() > shown.size()) shown += "...";
    throw RegexLimitError(rc::error_complexity,
                          "Matching the name '" + shown + "' (" + std::to_string(text.size()) +
                              " characters) against the regular expression '" + pattern_ +
                              "' takes more than " + std::to_string(budget) +
                              " steps: the expression backtracks too much.");
}

}  // namespace morvane
