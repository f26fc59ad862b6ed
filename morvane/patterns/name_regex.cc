/*
 * Connects the public NameRegex interface to the compiled program behind it. The constructor
 * compiles the pattern once into program_, and the matching calls then read that program.
 * FullMatch picks the matcher: the automaton, unless the program needs backtracking, in which case
 * a used-up step budget becomes a RegexLimitError.
 */
#include "morvane/patterns/name_regex.h"

#include <string>

#include "morvane/patterns/name_regex_program.h"

namespace morvane {

NameRegex::NameRegex(std::string_view pattern)
    : pattern_(pattern), program_(std::make_unique<Program>()) {
    regex_internal::CompileExpression(pattern, *program_);
}

// Defined here because destroying the unique_ptr needs Program to be a complete type, and the
// header only declares it.
NameRegex::~NameRegex() = default;

bool NameRegex::UsesBacktracking() const { return program_->needsBacktracking; }

std::optional<bool> NameRegex::FullMatchByBacktracking(std::string_view text,
                                                       std::int64_t maxSteps) const {
    return program_->Backtrack(text, maxSteps);
}

bool NameRegex::FullMatch(std::string_view text) const {
    if (!program_->needsBacktracking) return program_->FullMatch(text);
    // A text of 50 characters gets 1000000 + 100 * 50 = 1005000 steps.
    const std::int64_t budget = BacktrackingBudget(text.size());
    const std::optional<bool> matched = program_->Backtrack(text, budget);
    if (matched) return *matched;
    std::string shown(text.substr(0, 40));
    if (text.size() > shown.size()) shown += "...";
    throw RegexLimitError(std::regex_constants::error_complexity,
                          "Matching the name '" + shown + "' (" + std::to_string(text.size()) +
                              " characters) against the regular expression '" + pattern_ +
                              "' takes more than " + std::to_string(budget) +
                              " steps: the expression backtracks too much.");
}

}  // namespace morvane
