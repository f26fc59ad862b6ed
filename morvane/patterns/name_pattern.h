// Name patterns: how a section or setting name of the scheme selects names of an INI image.
//
// A name without "*" is plain and is looked up by name, ignoring letter case. A name with "*"
// becomes a regular expression: the name lower-cased, each "*" standing for up to 100 letters
// (a-z, A-Z), digits, "_", "." or "-", optionally followed by one literal "*". Nothing else in
// the name is escaped, so "." and other regular-expression characters in it keep their
// meaning. Candidate names are lower-cased (code page 1251) and must match the whole
// expression.
//
// Compiled expressions are cached by their text; the functions may be called from any thread.
#ifndef MORVANE_PATTERNS_NAME_PATTERN_H_
#define MORVANE_PATTERNS_NAME_PATTERN_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/platform/name_folding.h"

namespace morvane {
class NameRegex;

// The text that one "*" of a wildcard name becomes (30 characters).
inline constexpr std::string_view kWildcardExpression = "[a-zA-Z0-9_.-]{0,100}[\\*]{0,1}";

// The pattern text of a scheme name: empty when `name` holds no "*" (the name is plain),
// otherwise the name lower-cased as `folding` says (the folding of the file it is matched in)
// with every "*" replaced by kWildcardExpression.
std::string MakeNamePattern(std::string_view name, NameFolding folding = NameFolding::kCp1251);

// The compiled form of a pattern text, from the cache or compiled now. Throws
// std::regex_error when the text is not a valid regular expression (ECMAScript grammar).
std::shared_ptr<const NameRegex> CompileNamePattern(std::string_view pattern);

// The names, in the order given, whose form lower-cased as `folding` says wholly matches
// `pattern` (a non-empty pattern text). The expression is compiled only when there is at
// least one name, so an invalid one raises std::regex_error only then. Matching never
// recurses, so names of any length are safe; see name_regex.h for the one limit (expressions
// with back-references).
std::vector<std::string> NamesMatching(std::string_view pattern,
                                       const std::vector<std::string>& names,
                                       NameFolding folding = NameFolding::kCp1251);

// True when `name`, lower-cased as `folding` says, wholly matches the compiled pattern.
bool NameMatches(const NameRegex& pattern, std::string_view name,
                 NameFolding folding = NameFolding::kCp1251);

}  // namespace morvane

#endif  // MORVANE_PATTERNS_NAME_PATTERN_H_
