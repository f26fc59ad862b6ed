/*
 * Parses a textual condition such as "sec.key[5] m 3 and sec.other ex" into clauses and evaluates
 * them against an INI image. ParseConditions trims bracket blanks, cuts the text into tokens at
 * white space, groups the tokens into clauses at "and" and "or", and lets ParseClause check and
 * fill each one; the first malformed clause ends the parse with a ParserError. EvaluateConditions
 * later looks up each clause's setting in the image and folds the results from left to right.
 * Nothing is kept between calls: the clause list carries everything evaluation needs besides the
 * image.
 */
#include "morvane/patterns/condition.h"

#include "morvane/ini/ini_file_image.h"
#include "morvane/patterns/name_pattern.h"
#include "morvane/patterns/name_regex.h"
#include "morvane/platform/cp1251.h"
#include "morvane/platform/optional_value.h"
#include "morvane/platform/unicode_text.h"

namespace morvane {

namespace {

constexpr std::string_view kInvalidSyntax = "invalid syntax";

// Removes blanks just inside square brackets: "[ a ]" becomes "[a]".
std::string NormalizeBrackets(std::string_view text) {
    // First pass: drops the blanks that follow a '['. This has to happen before the text is split
    // at white space, or "key[ 5 ]" would fall apart into three tokens. A blank before the '['
    // stays, so "key [5]" is still two tokens.
    std::string afterOpen;
    afterOpen.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i++];
        afterOpen += c;
        if (c == '[') {
            while (i < text.size() && IsSpace(static_cast<unsigned char>(text[i]))) ++i;
        }
    }
    // Second pass: copies runs of white space whole unless the next character is ']'. A run at the
    // very end of the text is kept.
    std::string result;
    result.reserve(afterOpen.size());
    for (std::size_t i = 0; i < afterOpen.size();) {
        std::size_t j = i;
        while (j < afterOpen.size() && IsSpace(static_cast<unsigned char>(afterOpen[j]))) {
            ++j;
        }
        if (j > i) {
            // A run of white space: dropped when a ']' follows it.
            if (j == afterOpen.size() || afterOpen[j] != ']') result.append(afterOpen, i, j - i);
            i = j;
        } else {
            result += afterOpen[i++];
        }
    }
    return result;
}

// Splits `text` at every separator: the parts between separators, in order, including an
// empty first part when the text begins with a separator and empty parts between adjacent
// separators, but without the empty part after a final separator. A text without any
// separator is one part, even when empty. `sepLength` gives the length of the separator
// starting at a position (0 when none starts there).
template <typename SeparatorAt>
std::vector<std::string> SplitTokens(std::string_view text, SeparatorAt sepLength) {
    std::vector<std::string> parts;
    std::size_t partStart = 0;
    bool anySeparator = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sepLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        anySeparator = true;
        parts.emplace_back(text.substr(partStart, i - partStart));
        i += length;
        partStart = i;
    }
    // With a final separator partStart equals the text size, so no empty part is added: "a.b."
    // gives "a" and "b", while ".b" gives "" and "b".
    if (!anySeparator || partStart < text.size()) parts.emplace_back(text.substr(partStart));
    return parts;
}

std::vector<std::string> SplitAtWhiteSpace(std::string_view text) {
    return SplitTokens(text, [](std::string_view t, std::size_t i) {
        // The whole run counts as one separator, so several blanks between tokens yield no empty
        // token. White space at the start of the text still yields an empty first one.
        std::size_t j = i;
        while (j < t.size() && IsSpace(static_cast<unsigned char>(t[j]))) ++j;
        return j - i;
    });
}

std::vector<std::string> SplitAtDots(std::string_view text) {
    return SplitTokens(
        text, [](std::string_view t, std::size_t i) -> std::size_t { return t[i] == '.' ? 1 : 0; });
}

// The cast keeps bytes from 0x80 up from turning negative where char is signed.
bool IsWordChar(char c) { return morvane::IsWordChar1251(static_cast<unsigned char>(c)); }

// Reads "name" or "name[default]" (word characters only) into the clause. In a text of valid
// UTF-8 (a scheme saved as UTF-8) every character beyond ASCII counts as a word character, as
// the letters of other scripts do.
bool ParseSettingReference(std::string_view text, ConditionClause& clause) {
    // Decided on the setting reference alone, not on the whole condition text. Otherwise bytes
    // beyond ASCII are judged as Windows-1251 letters.
    const bool utf8 = HasNonAscii(text) && IsValidUtf8(text);
    const auto isNameChar = [utf8](char c) {
        return IsWordChar(c) || (utf8 && static_cast<unsigned char>(c) >= 0x80);
    };
    std::size_t i = 0;
    while (i < text.size() && isNameChar(text[i])) ++i;
    if (i == 0) return false;
    clause.setting = std::string(text.substr(0, i));
    if (i == text.size()) return true;
    if (text[i] != '[') return false;
    std::size_t j = i + 1;
    while (j < text.size() && isNameChar(text[j])) ++j;
    // The ']' must be the last character. "key[]" passes and sets an empty default, which differs
    // from no default: ParseConditions then leaves it alone.
    if (j + 1 != text.size() || text[j] != ']') return false;
    clause.defaultValue = std::string(text.substr(i + 1, j - i - 1));
    return true;
}

bool LookupOperator(std::string_view word, ConditionOperator& op) {
    struct Entry {
        std::string_view word;
        ConditionOperator op;
    };
    static constexpr Entry kOperators[] = {
        {"e", ConditionOperator::kEqual},         {"n_e", ConditionOperator::kNotEqual},
        {"l", ConditionOperator::kLess},          {"m", ConditionOperator::kMore},
        {"l_e", ConditionOperator::kLessOrEqual}, {"m_e", ConditionOperator::kMoreOrEqual},
        {"ex", ConditionOperator::kExists},       {"n_ex", ConditionOperator::kNotExists},
    };
    for (const Entry& entry : kOperators) {
        if (entry.word == word) {
            op = entry.op;
            return true;
        }
    }
    return false;
}

// Checks one clause's tokens and fills the clause; returns the error description or "".
std::string ParseClause(const std::vector<std::string>& tokens, ConditionClause& clause) {
    if (tokens.size() < 2) return std::string(kInvalidSyntax);
    // Exactly one dot may separate section and setting. A default cannot hold a dot either:
    // "sec.key[1.5]" splits into three parts and is rejected.
    const std::vector<std::string> reference = SplitAtDots(tokens[0]);
    if (reference.size() != 2) return std::string(kInvalidSyntax);

    clause.section = reference[0];
    if (clause.section.empty()) return std::string(kInvalidSyntax);
    // At most one '*' is allowed. It is replaced by the wildcard expression, and a filled
    // sectionRegex is what later tells FindReferencedSection to match by pattern instead of by
    // name.
    const std::size_t star = clause.section.find('*');
    if (star != std::string::npos) {
        if (clause.section.find('*', star + 1) != std::string::npos) {
            return std::string(kInvalidSyntax);
        }
        clause.sectionRegex = clause.section.substr(0, star);
        clause.sectionRegex += kWildcardExpression;
        clause.sectionRegex += clause.section.substr(star + 1);
    }
    if (!ParseSettingReference(reference[1], clause)) return std::string(kInvalidSyntax);

    if (!LookupOperator(tokens[1], clause.op)) {
        return "unrecognized condition '" + tokens[1] + "'";
    }
    if (clause.op == ConditionOperator::kExists || clause.op == ConditionOperator::kNotExists) {
        if (tokens.size() > 2) return "unrecognized lexeme '" + tokens[2] + "'";
        return std::string();
    }
    // An operand is a single token, so a value with white space in it is refused here.
    if (tokens.size() != 3) return std::string(kInvalidSyntax);
    clause.operand = tokens[2];
    return std::string();
}

// True for the empty string too, so an empty value takes part in numeric comparison as 0.
bool IsDigitString(std::string_view text) {
    for (char c : text) {
        if (!IsDigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Compares two digit strings by their numeric value (the empty string is 0), at any length.
int CompareDigitStrings(std::string_view a, std::string_view b) {
    // Without leading zeros the longer string is the larger number, and strings of equal length
    // order as text just as they do as numbers. "007" against "10" becomes "7" against "10": one
    // digit against two, so less. Nothing is converted to an integer, so nothing can overflow.
    const auto strip = [](std::string_view s) {
        const std::size_t first = s.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : s.substr(first);
    };
    a = strip(a);
    b = strip(b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

const IniSectionsImaging* FindReferencedSection(const ConditionClause& clause,
                                                const IniFileImage& image) {
    if (clause.sectionRegex.empty()) return image.FindSection(clause.section);
    // Matched against the names as stored (not lower-cased), in the image's name order.
    const auto compiled = CompileNamePattern(clause.sectionRegex);
    // The first matching section decides, even when it lacks the setting; later matches are not
    // tried.
    for (const auto& [name, section] : image.sections) {
        if (compiled->FullMatch(name)) return section.get();
    }
    return nullptr;
}

}  // namespace

ConditionList ParseConditions(std::string_view text, std::string_view defaultText) {
    ConditionList conditions;
    if (text.empty()) return conditions;

    // Both vectors grow together, so connectives[i] is the word before clause i. The first clause
    // has none and counts as joined by "and". A connective at the start, at the end or next to
    // another leaves an empty clause, which ParseClause rejects.
    std::vector<std::vector<std::string>> clauseTokens(1);
    std::vector<bool> connectives{true};
    for (std::string& token : SplitAtWhiteSpace(NormalizeBrackets(text))) {
        if (token == "or" || token == "and") {
            clauseTokens.emplace_back();
            connectives.push_back(token == "and");
        } else {
            clauseTokens.back().push_back(std::move(token));
        }
    }

    for (std::size_t i = 0; i < clauseTokens.size(); ++i) {
        ConditionClause clause;
        clause.connective = connectives[i];
        const std::string error = ParseClause(clauseTokens[i], clause);
        if (!error.empty()) throw ParserError(error + " in line: " + std::string(text));
        conditions.push_back(std::move(clause));
    }
    // Only the first clause falls back on defaultText, and its own bracketed default wins. The
    // list cannot be empty here, since clauseTokens starts with one entry.
    if (!conditions.front().defaultValue.has_value()) {
        conditions.front().defaultValue = std::string(defaultText);
    }
    return conditions;
}

bool EvaluateClause(const ConditionClause& clause, const IniFileImage& image) {
    const IniSectionsImaging* section = FindReferencedSection(clause, image);
    const ParameterImage* parameter = nullptr;
    if (section != nullptr) parameter = section->FindParameter(clause.setting);

    // The existence tests are answered first because they look at the image alone: a default does
    // not make a setting exist, and these clauses carry no operand for RequiredValue below.
    switch (clause.op) {
        case ConditionOperator::kExists:
            return parameter != nullptr;
        case ConditionOperator::kNotExists:
            return parameter == nullptr;
        default:
            break;
    }

    const std::string_view value = parameter != nullptr  ? parameter->Value()
                                   : clause.defaultValue ? *clause.defaultValue
                                                         : std::string_view();
    const std::string_view operand = RequiredValue(clause.operand);
    // Numeric only when both sides are all digits, otherwise byte by byte as text: "10" is more
    // than "9" but less than "9a". Signs and decimal points are not digits, so "-5" compares as
    // text. A missing setting without a default is empty and equals "0".
    const int order = IsDigitString(value) && IsDigitString(operand)
                          ? CompareDigitStrings(value, operand)
                          : value.compare(operand);
    switch (clause.op) {
        case ConditionOperator::kEqual:
            return order == 0;
        case ConditionOperator::kNotEqual:
            return order != 0;
        case ConditionOperator::kLess:
            return order < 0;
        case ConditionOperator::kMore:
            return order > 0;
        case ConditionOperator::kLessOrEqual:
            return order <= 0;
        case ConditionOperator::kMoreOrEqual:
            return order >= 0;
        default:
            return false;
    }
}

bool EvaluateConditions(const ConditionList& conditions, const IniFileImage& image) {
    // Starting from true makes the first clause's result stand by itself and makes an empty list
    // hold. "and" does not bind tighter than "or": for "A or B and C" with only A true, (A or B)
    // is true, then joining C gives false.
    bool result = true;
    for (const ConditionClause& clause : conditions) {
        const bool holds = EvaluateClause(clause, image);
        result = clause.connective ? (result && holds) : (result || holds);
    }
    return result;
}

}  // namespace morvane
