// Conditions: the guards of the scheme's actions (attributes case_section and case_setting).
//
// A condition is a sequence of comparisons on settings of the INI image joined by "and" and
// "or", evaluated strictly left to right without precedence or short-circuit:
//
//     General.Version m 5 and Main.Mode[off] e off or Data*.Key ex
//
// A comparison is "<section>.<setting>[<default>] <operator> [<operand>]". The section may
// hold one "*" (the first section of the image, in name order, whose name as stored matches);
// the default in square brackets is used when the setting is missing. Operators: e, n_e, l, m,
// l_e, m_e (with an operand) and ex, n_ex (without). Values that are both digit strings
// compare as numbers, others as byte strings.
//
// Conditions are parsed once, when the scheme is loaded, and evaluated each time an action is
// about to run. All functions are reentrant; a ConditionList is a plain value.
#ifndef MORVANE_PATTERNS_CONDITION_H_
#define MORVANE_PATTERNS_CONDITION_H_

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class IniFileImage;

// The operator of a comparison; the numbers are the codes of the scheme language.
enum class ConditionOperator {
    kEqual = 0,        // "e"
    kNotEqual = 1,     // "n_e"
    kLess = 2,         // "l"
    kMore = 3,         // "m"
    kLessOrEqual = 4,  // "l_e"
    kMoreOrEqual = 5,  // "m_e"
    kExists = 6,       // "ex"
    kNotExists = 7,    // "n_ex"
};

// One comparison of a condition.
struct ConditionClause {
    bool connective = true;    // true: joined by "and", false: by "or"; true for the first
    std::string section;       // the section part of the reference as written
    std::string setting;       // the setting name
    std::string sectionRegex;  // when `section` holds "*": the expression made of it
    std::optional<std::string> defaultValue;  // the value used when the setting is missing
    ConditionOperator op = ConditionOperator::kEqual;
    std::optional<std::string> operand;  // set for the six comparisons, unset for ex and n_ex

    friend bool operator==(const ConditionClause&, const ConditionClause&) = default;
};

// An empty list holds for every image.
using ConditionList = std::vector<ConditionClause>;

// The error of the condition parser. what() is the whole message: the description, then
// " in line: ", then the condition text as it stood in the attribute.
class ParserError : public std::exception {
public:
    explicit ParserError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Parses a condition. An empty `text` gives an empty list (and `defaultText` is ignored);
// otherwise `defaultText` becomes the default of the first clause unless that clause has one
// in square brackets. Throws ParserError with the descriptions "invalid syntax",
// "unrecognized condition '<word>'" and "unrecognized lexeme '<token>'". Never throws anything
// else except std::bad_alloc; any input is safe.
ConditionList ParseConditions(std::string_view text, std::string_view defaultText);

// Evaluates one clause against the image. Throws std::regex_error when a wildcard section
// reference does not make a valid regular expression.
bool EvaluateClause(const ConditionClause& clause, const IniFileImage& image);

// Evaluates the list left to right: the result starts true and becomes (result AND clause)
// for an "and" clause and (result OR clause) for an "or" clause. Every clause is evaluated.
bool EvaluateConditions(const ConditionList& conditions, const IniFileImage& image);

}  // namespace morvane

#endif  // MORVANE_PATTERNS_CONDITION_H_
