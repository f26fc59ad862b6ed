// The compiler: a recursive-descent parser over the scanner's tokens that builds the
// automaton as it goes, counting the states std::regex would create so that it refuses the
// same expressions with the same errors.
#include <algorithm>
#include <bitset>
#include <cstdint>
#include <locale>
#include <string>
#include <vector>

#include "morvane/patterns/cp1251_regex_traits.h"
#include "morvane/patterns/name_regex_program.h"
#include "morvane/patterns/name_regex_scanner.h"

namespace morvane::regex_internal {

namespace rc = std::regex_constants;

namespace {

// std::regex refuses an expression whose automaton grows beyond this many states. The
// compiler below counts the states std::regex would create, in the order it creates them, so
// that it refuses exactly the same expressions with the same error.
constexpr std::int64_t kStdStateLimit = 100000;

// Counts in braces are read with saturation at this value: anything near it exceeds the
// state limit anyway, and the arithmetic can never overflow.
constexpr std::int64_t kCountCeiling = 1000000000;

// A piece of the automaton under construction. Its states are exactly the states
// [lo, states.size()) at the time the piece is complete; only `end` has an unlinked `next`.
// `stdStates` is the number of states std::regex's automaton has for the same piece (its
// copies of a piece copy that many states).
struct Frag {
    std::int32_t start = -1;
    std::int32_t end = -1;
    // Everything from lo to the end of the states belongs to the piece. Clone relies on this to
    // copy it as one block, and Repeat to drop it by shrinking the vector.
    std::int32_t lo = -1;
    std::int64_t stdStates = 0;
};

// The capture groups [lo, hi) that a quantified atom holds.
struct GroupRange {
    // Empty (lo == hi) when the atom holds no groups. For the second atom of "(a)(b)*" it is [2,
    // 3), because group 0 is the whole expression.
    std::int32_t lo = 0;
    std::int32_t hi = 0;
};

// What the last item of a bracket expression was: ranges start only after a character.
struct BracketLast {
    // kNone stands at the start of a bracket expression and after a finished range, where a dash
    // is a plain character. After kClass a dash is an error unless the bracket closes right behind
    // it.
    enum class Type { kNone, kChar, kClass } type = Type::kNone;
    char ch = 0;
};

// Turns the pattern into states in one pass. Disjunction, Alternative, Term and Atom follow the
// grammar and call each other for nested groups; each returns a Frag, which its caller links to
// its neighbours. Match feeds them tokens and leaves the token's text in value_. Two sizes are
// kept apart: the real states in program_, and the count std::regex would have, which Count checks
// as parsing goes on. Errors leave by exception, so an object serves for one Compile call.
class Compiler {
public:
    Compiler(std::string_view pattern, Program& program)
        : pattern_(pattern), scanner_(pattern), program_(program) {
        // The traits are given the classic locale explicitly, not the process-wide one.
        traits_.imbue(std::locale::classic());
    }

    // Parses the whole expression and links the automaton. Throws std::regex_error.
    void Compile() {
        Count(1);  // the group around the whole expression, opened
        subexprCount_ = 1;
        // Group 0 stays open for the whole parse, so a back-reference with index 0 is refused like
        // one to any open group.
        parenStack_.push_back(0);
        const Frag body = Disjunction();
        // Disjunction stops at the first token it cannot use. Anything but the end of the pattern,
        // such as an unpaired closing parenthesis, is an error here.
        if (!Match(Tok::kEof)) Fail(rc::error_paren);
        Count(2);  // the whole-expression group, closed, and the accepting state
        const std::int32_t match = Add(State{Kind::kMatch});
        Link(body.end, match);
        program_.start = body.start;
        // Includes group 0, so a pattern without parentheses has 1. The backtracker sizes its
        // capture slots from this number.
        program_.groups = static_cast<std::int32_t>(subexprCount_);
        program_.needsBacktracking = needsBacktracking_;
        // Looks at the states that remain after parsing: an assertion inside a group repeated {0}
        // has been dropped by Repeat and does not count. needsBacktracking_, in contrast, is set
        // while parsing and stays set.
        for (const State& state : program_.states) {
            if (state.kind == Kind::kAssert) program_.hasAssertions = true;
        }
    }

private:
    // ---- tokens

    bool Match(Tok token) {
        // Takes the next token only if it is of the given kind. On success its text is in value_
        // until the next successful Match; on failure nothing changes.
        if (scanner_.token() != token) return false;
        // Copied before Advance, which moves the scanner on to the next token.
        value_ = scanner_.value();
        scanner_.Advance();
        return true;
    }

    // The caller must pass only digits valid for the radix, as other characters are not detected.
    // "1F" with radix 16 gives 1, then 1 * 16 + 15 = 31.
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
            // Clamped after every digit, so v * radix + d stays far below the 64-bit limit however
            // long the number is.
            v = std::min(v * radix + d, kCountCeiling);
        }
        return v;
    }

    // Takes one literal character, written plainly or as a hexadecimal escape, and leaves c alone
    // when the token is neither.
    bool TryChar(char& c) {
        if (Match(Tok::kHexNum)) {
            // Keeps the low byte only, since the alphabet has 256 characters: 0x141 becomes 0x41,
            // an "A".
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
        // Adds to the total for the whole expression, while Frag::stdStates holds the share of one
        // piece. A total of 100000 is still accepted; 100001 raises the error.
        stdStates_ += states;
        if (stdStates_ > kStdStateLimit) Fail(rc::error_space);
    }

    // Returns an index and not a reference, because the vector may move its elements when it
    // grows.
    std::int32_t Add(State state) {
        program_.states.push_back(state);
        return static_cast<std::int32_t>(program_.states.size() - 1);
    }

    // The reference holds only until the next Add or Clone.
    State& At(std::int32_t i) { return program_.states[static_cast<std::size_t>(i)]; }
    void Link(std::int32_t from, std::int32_t to) { At(from).next = to; }

    Frag Node(State state, std::int64_t stdStates) {
        const std::int32_t i = Add(state);
        return Frag{i, i, i, stdStates};
    }

    Frag SetFrag(const std::bitset<256>& set) {
        // The state stores just the index of its set, so cloned states share one table.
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

    // Piece b must have been built right after a: the result takes a.lo as its first state and so
    // covers both blocks.
    Frag Concat(const Frag& a, const Frag& b) {
        Link(a.end, b.start);
        return Frag{a.start, b.end, a.lo, a.stdStates + b.stdStates};
    }

    // The start of one iteration of a repetition's body `f`: resets the body's groups and
    // sets register `reg` to the position (or to -1 when `unset`).
    std::int32_t IterationStart(const Frag& f, GroupRange groups, std::int32_t reg, bool unset) {
        // The backtracker clears the groups in [lo, hi) here, so that captures of the previous
        // iteration do not leak into the next. A reg of -1 means that no register is written.
        State s{Kind::kIterationStart};
        s.arg = reg;
        // The field that marks a negative look-ahead serves here to ask for -1 instead of the
        // position.
        s.negative = unset;
        s.groupLo = groups.lo;
        s.groupHi = groups.hi;
        s.next = f.start;
        return Add(s);
    }

    // Lets the iteration finish only if the position differs from the one saved in the register,
    // which stops loops that read nothing.
    std::int32_t IterationCheck(std::int32_t reg) {
        State s{Kind::kIterationCheck};
        s.arg = reg;
        return Add(s);
    }

    std::int32_t Split(std::int32_t more, std::int32_t less, bool lazy) {
        State s{Kind::kSplit};
        // The backtracker follows next first and keeps alt as a later choice. Laziness therefore
        // changes which captures are found first, not which branches exist.
        s.next = lazy ? less : more;
        s.alt = lazy ? more : less;
        return Add(s);
    }

    // f repeated any number of times (zero included); an iteration may not be empty.
    Frag Star(const Frag& f, GroupRange groups, bool lazy) {
        const std::int32_t exit = Add(State{Kind::kEpsilon});
        // The register is named after this state's own index, known only once it is added; so -1
        // is passed first and patched on the next line.
        const std::int32_t enter = IterationStart(f, groups, -1, false);
        At(enter).arg = enter;
        const std::int32_t check = IterationCheck(enter);
        // The loop runs split, enter, body, check and back to split. Entering at the split is what
        // allows zero iterations.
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
        // Stores -1, which no position equals, so the check passes even if the first iteration is
        // empty. With "(a*)+" on an empty text, the check compares -1 with 0 and goes on.
        const std::int32_t first = IterationStart(f, groups, enter, true);
        const std::int32_t check = IterationCheck(enter);
        const std::int32_t split = Split(enter, exit, lazy);
        Link(f.end, check);
        Link(check, split);
        // Starts at first and not at the split, so the body must run at least once.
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
        // Unlike in Star, the check leads to the exit and not back to the split, so there is at
        // most one iteration.
        Link(check, exit);
        return Frag{split, exit, f.lo, 0};
    }

    // A copy of the states [f.lo, hi) appended at the end.
    Frag Clone(const Frag& f, std::int32_t hi) {
        // All links of the piece must stay inside [f.lo, hi), and its end must still be unlinked,
        // because each link is shifted by the same offset. With f.lo = 3 and hi = 6 =
        // states.size(), the offset is 3 and a link to 4 becomes one to 7.
        auto& states = program_.states;
        const auto base = static_cast<std::int32_t>(states.size());
        const std::int32_t offset = base - f.lo;
        for (std::int32_t i = f.lo; i < hi; ++i) {
            // A copy and not a reference, since push_back below may reallocate the vector. The arg
            // of sets and groups is kept, so every copy uses the same set and captures into the
            // same group.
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
        // For {2,4}, min is 2 and extra is 2, giving 4 copies: two mandatory and two optional. For
        // {2,} there are 3, the last of which becomes the loop.
        const std::int64_t copies = min + (infinite ? 1 : extra);
        if (copies == 0) {
            // Nothing of f remains reachable: drop its states.
            program_.states.resize(static_cast<std::size_t>(f.lo));
            // {0} and {0,0} match the empty text. The new state takes the index f.lo, so the
            // result begins where f did.
            return Node(State{Kind::kEpsilon}, 0);
        }
        // Fixed before the first clone, so that each clone copies f alone and not the clones
        // appended before it.
        const auto hi = static_cast<std::int32_t>(program_.states.size());
        std::vector<Frag> parts{f};
        // All copies are made before any linking: a clone of an already linked f would shift links
        // that point outside the piece.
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
            // The start is changed in the local copy; the entry in parts keeps pointing at the
            // body itself.
            part.start = IterationStart(part, groups, -1, true);
            append(part);
        }
        if (infinite) {
            // The last copy is not among the mandatory ones, so Star can link its end. With {0,}
            // that copy is f itself.
            append(Star(parts.back(), groups, lazy));
        } else if (extra > 0) {
            // The optional iterations are nested: once one is skipped, all later ones are, so
            // that a backtracking search meets each count of iterations once.
            const std::int32_t exit = Add(State{Kind::kEpsilon});
            std::int32_t after = exit;
            // Built from the last iteration to the first, because each check links to the split of
            // the iteration after it. For {0,2}, the second iteration is wired to the exit, then
            // the first is wired to the second's split.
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
        // The result spans f, its copies and the states added for linking, so a further quantifier
        // can clone it as a whole. The caller fills in stdStates.
        result.lo = f.lo;
        return result;
    }

    // ---- grammar

    void EnterGroup() {
        // Bounds the parser's own recursion, which goes one round deeper for each capturing group,
        // non-capturing group or look-ahead. 256 levels are accepted; the 257th throws.
        if (++depth_ > NameRegex::kMaxGroupNesting) {
            throw RegexLimitError(
                rc::error_complexity,
                "The regular expression '" + std::string(pattern_) + "' nests groups more than " +
                    std::to_string(NameRegex::kMaxGroupNesting) + " levels deep.");
        }
    }
    void LeaveGroup() { --depth_; }

    // Alternatives are joined in a loop, from the left: "a|b|c" becomes a split between "a|b" and
    // "c". A long list of alternatives thus needs no deeper recursion.
    Frag Disjunction() {
        Frag left = Alternative();
        while (Match(Tok::kOr)) {
            const Frag right = Alternative();
            Count(2);
            const std::int32_t exit = Add(State{Kind::kEpsilon});
            Link(left.end, exit);
            Link(right.end, exit);
            State split{Kind::kSplit};
            // The left branch is next, so the backtracker tries the alternatives in the order
            // written.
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
        // Also gives an empty alternative a state to stand on: "a|" matches "a" or the empty text.
        const Frag tail = Node(State{Kind::kEpsilon}, 1);
        return any ? Concat(sequence, tail) : tail;
    }

    // Returns false without taking a token when no term starts here, which ends the alternative.
    bool Term(Frag& out) {
        // Returns before the quantifier loop, so a quantifier is not applied to an assertion or a
        // look-ahead.
        if (Assertion(out)) return true;
        // Group numbers are given out in order, so the groups opened while the atom is parsed are
        // exactly those between the two counts.
        const auto groupsBefore = static_cast<std::int32_t>(subexprCount_);
        if (!Atom(out)) return false;
        const GroupRange groups{groupsBefore, static_cast<std::int32_t>(subexprCount_)};
        // Each quantifier wraps the result of the one before it: "a{2}{3}" repeats the pair three
        // times and matches six characters.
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
            // Ends the look-ahead's own automaton, so that the nested search can succeed anywhere
            // in the text and not just at its end.
            const std::int32_t accept = Add(State{Kind::kLookaheadAccept});
            Link(inner.end, accept);
            State node{Kind::kLookahead};
            node.alt = inner.start;
            node.negative = negative;
            const std::int32_t i = Add(node);
            // The look-ahead node is both start and end, and reaches its inner states through alt.
            // Taking lo from inner makes a clone of an enclosing group copy those states too.
            out = Frag{i, i, inner.lo, inner.stdStates + 2};
        } else {
            return false;
        }
        return true;
    }

    // Replaces f by its repeated form. Counting comes before building, so an expression that is
    // too large fails before its states are copied.
    bool Quantifier(Frag& f, GroupRange groups) {
        if (Match(Tok::kClosure0)) {
            // A "?" right after a quantifier makes it lazy; this holds for each of the forms
            // below.
            const bool lazy = Match(Tok::kOpt);
            Count(1);
            // Saved first, because the call below overwrites f with a piece whose stdStates is 0.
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
            // Read at once, since the next successful Match overwrites value_.
            const std::int64_t min = IntValue(value_, 10);
            bool infinite = false;
            std::int64_t extra = 0;
            if (Match(Tok::kComma)) {
                if (Match(Tok::kDupCount)) {
                    // Negative when the maximum is below the minimum. That is reported further
                    // down, after the mandatory copies are counted, so "a{200000,1}" raises
                    // error_space and not error_badbrace.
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
            // The product cannot overflow: min is at most 1000000000 and the piece has at most
            // 100000 states.
            Count(min * f.stdStates);
            std::int64_t stdStates = 1 + min * f.stdStates;
            if (infinite) {
                Count(f.stdStates + 1);
                stdStates += f.stdStates + 1;
            } else {
                if (extra < 0) Fail(rc::error_badbrace);
                Count(1);
                Count(extra * (f.stdStates + 1));
                // For "a{2,4}", where the piece counts 1, this makes 1 + 2 * 1 = 3 and then 1 + 2
                // * (1 + 1) = 5 more, 8 in all. "a{2,}" comes to 3 + 2 = 5.
                stdStates += 1 + extra * (f.stdStates + 1);
            }
            f = Repeat(f, groups, min, infinite, extra, lazy);
            f.stdStates = stdStates;
        } else {
            return false;
        }
        return true;
    }

    // Tries the kinds of atom in turn and falls through to bracket expressions. False means that
    // no atom starts at the current token; an atom that starts but is malformed throws.
    bool Atom(Frag& out) {
        char c = 0;
        if (Match(Tok::kAnyChar)) {
            Count(1);
            std::bitset<256> set;
            // A dot stands for every byte, zero included, except the two line ends removed below.
            set.set();
            set.reset('\n');
            set.reset('\r');
            out = SetFrag(set);
        } else if (TryChar(c)) {
            Count(1);
            std::bitset<256> set;
            // Without the cast, a Cyrillic letter such as 0xE0 would give a negative index where
            // char is signed.
            set.set(static_cast<unsigned char>(c));
            out = SetFrag(set);
        } else if (Match(Tok::kBackref)) {
            needsBacktracking_ = true;
            const std::int64_t index = IntValue(value_, 10);
            // Only groups opened so far can be referred to, so "\1(a)" is refused.
            if (index >= subexprCount_) Fail(rc::error_backref);
            // A group cannot be referred to from inside itself: in "(a\1)" group 1 is still on the
            // stack.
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
                // Comparing with != inverts the test for the upper-case forms: \D takes the
                // characters for which the digit test is false.
                set[static_cast<std::size_t>(i)] = in != negated;
            }
            Count(1);
            out = SetFrag(set);
        } else if (Match(Tok::kSubexprNoGroupBegin)) {
            Count(1);
            // Added before the inner part, to mirror the state counted for the opening; it also
            // becomes the first state of the piece.
            const Frag head = Node(State{Kind::kEpsilon}, 1);
            EnterGroup();
            const Frag inner = Disjunction();
            LeaveGroup();
            if (!Match(Tok::kSubexprEnd)) Fail(rc::error_paren);
            out = Concat(head, inner);
        } else if (Match(Tok::kSubexprBegin)) {
            Count(1);
            // Numbered at the opening parenthesis, before the inner part is parsed, so in "((a)b)"
            // the outer group is 1 and the inner one is 2.
            const auto group = static_cast<std::int32_t>(subexprCount_);
            parenStack_.push_back(subexprCount_++);
            State open{Kind::kGroupOpen};
            open.arg = group;
            const Frag head = Node(open, 1);
            EnterGroup();
            const Frag inner = Disjunction();
            LeaveGroup();
            if (!Match(Tok::kSubexprEnd)) Fail(rc::error_paren);
            // From here on the group is closed and may be referred to.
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
        // Both ends belong to the range.
        std::vector<std::pair<char, char>> ranges;
        std::uint32_t classes = 0;
        // Kept apart because they cannot be merged into one mask: [\W\D] takes any character that
        // fails at least one of the two tests, while a joint mask would ask that it fail both.
        std::vector<std::uint32_t> negatedClasses;
        // Primary sort keys, not characters; BuildSet compares them with the key of each byte.
        std::vector<std::string> equivalences;
    };

    // Returns false only if no bracket opens here. After the opening, any mistake throws.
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
        // The last character is still pending when the bracket closes: in "[abc]", "a" and "b" are
        // stored as their successors arrive, and "c" here.
        if (last.type == BracketLast::Type::kChar) bracket.chars.push_back(last.ch);
        Count(1);
        out = SetFrag(BuildSet(bracket));
        return true;
    }

    // Reads one item and returns false at the closing bracket. A character waits in last before it
    // is stored, since a dash after it may turn it into the start of a range.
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
            // A single character is stored here and again when last is flushed; the repetition
            // does not change the set that BuildSet makes.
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
            // A class cannot start a range: "[\w-a]" is refused.
            if (last.type == BracketLast::Type::kClass) Fail(rc::error_range);
            if (last.type == BracketLast::Type::kChar) {
                if (TryChar(c)) {
                    MakeRange(bracket, last.ch, c);
                } else if (Match(Tok::kBracketDash)) {
                    // A dash can end a range: "[+--]" runs from "+" to "-".
                    MakeRange(bracket, last.ch, '-');
                } else {
                    Fail(rc::error_range);
                }
                // The end of a range cannot start another. In "[a-c-e]" the second dash is
                // therefore a plain character, and the set is a, b, c, "-" and e.
                last = {};
            } else {
                pushChar('-');
            }
        } else if (Match(Tok::kQuotedClass)) {
            pushClass();
            AddClass(bracket, value_, value_[0] == 'D' || value_[0] == 'S' || value_[0] == 'W');
        } else {
            // Reached by every other token, the end of the pattern included.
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
        // Where char is signed, 0xE0 is -32, so a range from "a" (97) to 0xE0 is refused, while
        // one from 0xE0 to "a" is accepted and covers -32 to 97.
        if (first > last) Fail(rc::error_range);
        bracket.ranges.emplace_back(first, last);
    }

    // Works the whole bracket expression out once for each of the 256 bytes, so that matching
    // needs a single look-up in the set.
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
            // The key is a string built for each byte, so it is computed only when equivalence
            // classes are present and nothing else has matched.
            if (!in && !bracket.equivalences.empty()) {
                const std::string key = traits_.transform_primary(&ch, &ch + 1);
                in = std::find(bracket.equivalences.begin(), bracket.equivalences.end(), key) !=
                     bracket.equivalences.end();
            }
            for (std::uint32_t classes : bracket.negatedClasses) {
                in = in || !traits_.isctype(ch, classes);
            }
            // Negation comes last, over the combined result: "[^a\d]" excludes both "a" and the
            // digits.
            set[static_cast<std::size_t>(i)] = in != bracket.negated;
        }
        return set;
    }

    // A view, so the caller's pattern must outlive the compiler. CompileExpression ensures this by
    // keeping the object within its own call.
    std::string_view pattern_;
    Scanner scanner_;
    Program& program_;
    Cp1251RegexTraits traits_;
    std::string value_;
    std::int64_t stdStates_ = 0;
    // Also the number the next group will get; it starts at 1 once group 0 is open.
    std::int64_t subexprCount_ = 0;
    // Numbers of the groups not yet closed, outermost first.
    std::vector<std::int64_t> parenStack_;
    int depth_ = 0;
    bool needsBacktracking_ = false;
};

}  // namespace

// Fills the program in place, so it should be passed in freshly made. If this throws, the program
// is left half built and must be discarded, as happens when the NameRegex constructor fails.
void CompileExpression(std::string_view pattern, Program& program) {
    Compiler compiler(pattern, program);
    compiler.Compile();
}

}  // namespace morvane::regex_internal
