// Matching: the set of live states advances one character at a time.
#include <algorithm>
#include <mutex>
#include <vector>

#include "morvane/patterns/cp1251_regex_traits.h"
#include "morvane/patterns/name_regex_program.h"

namespace morvane {

namespace regex_internal {

namespace {

// The index must be below text.size(). The cast keeps bytes from 0x80 up from turning into
// negative values where char is signed.
bool IsWordAt(std::string_view text, std::size_t i) {
    return (RegexClassesOf(static_cast<unsigned char>(text[i])) & kRegexWord) != 0;
}

}  // namespace

// Whether `assertion` holds between text[pos - 1] and text[pos].
bool AssertionHolds(Program::Assertion assertion, std::string_view text, std::size_t pos) {
    switch (assertion) {
        case Program::Assertion::kBegin:
            return pos == 0;
        case Program::Assertion::kEnd:
            return pos == text.size();
        case Program::Assertion::kWordBoundary:
        case Program::Assertion::kNotWordBoundary: {
            // Outside the text counts as a non-word character. In "ab" at position 0, left is
            // false and right is true, so \b holds; in an empty text both are false, so \B holds.
            const bool left = pos > 0 && IsWordAt(text, pos - 1);
            const bool right = pos < text.size() && IsWordAt(text, pos);
            return (left != right) == (assertion == Program::Assertion::kWordBoundary);
        }
    }
    return false;
}

}  // namespace regex_internal

using regex_internal::AssertionHolds;
using regex_internal::Kind;

bool NameRegex::Program::FullMatch(std::string_view text) const {
    if (!hasAssertions) {
        // RunDfa clears this when the cache is full. Its result then says nothing about the text,
        // and the match is run again from the first character with the sets.
        bool complete = true;
        const bool matched = RunDfa(text, complete);
        if (complete) return matched;
    }
    return SimulateNfa(text);
}

// Follows the states that read no character from the seeds, and returns the id of the cached state
// for the set reached, adding it if it is new. Returns -1 when the cache is full. It changes dfa_,
// so the caller must hold dfaMutex_, as RunDfa does.
std::int32_t NameRegex::Program::DfaStateFor(const std::vector<std::int32_t>& seeds) const {
    Dfa& dfa = dfa_;
    if (dfa.mark.size() != states.size()) dfa.mark.assign(states.size(), 0);
    // A state counts as visited when its mark equals the current generation, so raising the number
    // clears all marks at once. This also ends loops that read no character.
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
    // The order of the walk depends on the seeds. Sorting gives equal sets the same key, so they
    // share one cached state.
    std::sort(members.begin(), members.end());
    // The key is the members and, last, whether the state accepts.
    std::vector<std::int32_t> key = members;
    // Accepting has to be part of the key: two sets with the same members may differ in whether
    // kMatch was reached.
    key.push_back(accepting ? 1 : 0);
    const auto found = dfa.ids.find(key);
    if (found != dfa.ids.end()) return found->second;
    // Checked after the look-up, so that a full cache still serves the states it already has.
    if (dfa.members.size() >= kMaxDfaStates) return -1;
    const auto id = static_cast<std::int32_t>(dfa.members.size());
    dfa.ids.emplace(std::move(key), id);
    dfa.members.push_back(std::move(members));
    dfa.accepting.push_back(accepting ? 1 : 0);
    // Each state owns a row of 256 entries, one per byte value; -1 means the target has not been
    // worked out yet. State 2 on byte 97 is entry 2 * 256 + 97 = 609.
    dfa.transitions.resize(dfa.transitions.size() + 256, -1);
    return id;
}

bool NameRegex::Program::RunDfa(std::string_view text, bool& complete) const {
    // Held for the whole text, because the loop may add states and so reallocate the vectors it
    // reads.
    std::lock_guard<std::mutex> lock(dfaMutex_);
    Dfa& dfa = dfa_;
    // The start state is built at the first match and then kept for later ones.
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
                // Members are kSet states, whose arg is an index into sets. Those that accept the
                // byte pass on their successor, and DfaStateFor completes the new set.
                if (sets[static_cast<std::size_t>(state.arg)][c]) seeds.push_back(state.next);
            }
            const std::int32_t target = DfaStateFor(seeds);
            if (target < 0) {
                complete = false;
                return false;
            }
            // Stored only once the target exists; a failed look-up leaves the entry at -1.
            dfa.transitions[static_cast<std::size_t>(current) * 256 + c] = target;
            current = target;
        } else {
            current = known;
        }
    }
    return dfa.accepting[static_cast<std::size_t>(current)] != 0;
}

// Runs the sets without the cache. All working data is local, so no lock is needed, and assertions
// can be tested because the position is known at each step.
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
            // One visit per state and position is enough: the position is fixed within a
            // generation, so an assertion would give the same answer again.
            if (mark[static_cast<std::size_t>(s)] == generation) continue;
            mark[static_cast<std::size_t>(s)] = generation;
            const State& state = states[static_cast<std::size_t>(s)];
            switch (state.kind) {
                case Kind::kSet:
                    list.push_back(s);
                    break;
                case Kind::kMatch:
                    // Reaching kMatch earlier is ignored, since the whole text has to match.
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

    // The marks start at 0, so the generation must be at least 1 before the first closure;
    // otherwise every state would look visited.
    ++generation;
    addClosure(current, start, 0);
    // With no live state left, no later character can revive the match, so the loop stops early
    // with matched still false.
    for (std::size_t pos = 0; pos < n && !current.empty(); ++pos) {
        const auto c = static_cast<unsigned char>(text[pos]);
        // One new generation serves the closures of all current states, so a state reached from
        // two of them enters next once.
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

}  // namespace morvane
