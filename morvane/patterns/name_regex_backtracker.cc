// Backtracking, for expressions with back-references or look-aheads: a depth-first search
// over the automaton with an explicit stack of choices (no recursion except one level per
// nested look-ahead) and a budget of steps.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "morvane/patterns/name_regex_program.h"

namespace morvane {

using regex_internal::AssertionHolds;
using regex_internal::Kind;
using regex_internal::Program;
using regex_internal::State;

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

}  // namespace morvane
