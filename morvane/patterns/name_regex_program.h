// The automaton behind NameRegex (internal to morvane/patterns), and what its parts share:
// name_regex_compiler.cc builds it from an expression, name_regex_automaton.cc runs it as a
// set of live states (cached as a deterministic automaton where it can), and
// name_regex_backtracker.cc searches it depth-first for expressions the sets cannot run.
#ifndef MORVANE_PATTERNS_NAME_REGEX_PROGRAM_H_
#define MORVANE_PATTERNS_NAME_REGEX_PROGRAM_H_

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "morvane/patterns/name_regex.h"

namespace morvane {

// The automaton: a Thompson NFA over bytes, with the nodes a backtracking run needs for
// capture groups, back-references and look-aheads. Built once by the compiler, then only read
// (the deterministic cache behind FullMatch has its own lock).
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

namespace regex_internal {

using Program = NameRegex::Program;
using State = Program::State;
using Kind = Program::Kind;

// Parses `pattern` and builds its automaton into `program` (empty before). Throws
// std::regex_error (RegexLimitError for the nesting limit) as NameRegex's constructor says.
void CompileExpression(std::string_view pattern, Program& program);

// Whether `assertion` holds between text[pos - 1] and text[pos].
bool AssertionHolds(Program::Assertion assertion, std::string_view text, std::size_t pos);

}  // namespace regex_internal

}  // namespace morvane

#endif  // MORVANE_PATTERNS_NAME_REGEX_PROGRAM_H_
