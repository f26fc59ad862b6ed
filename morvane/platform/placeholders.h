// Builds a message from a pattern with "%s" placeholders.
#ifndef MORVANE_PLATFORM_PLACEHOLDERS_H_
#define MORVANE_PLATFORM_PLACEHOLDERS_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace morvane {

// Replaces the "%s" placeholders of `pattern`, from left to right, by the texts of `args`.
// Nothing else in the pattern or the arguments is interpreted (no printf directives), so any
// argument text is safe. A placeholder without an argument stays as it is; spare arguments
// are ignored.
std::string SubstitutePlaceholders(std::string_view pattern,
                                   std::initializer_list<std::string_view> args);

}  // namespace morvane

#endif  // MORVANE_PLATFORM_PLACEHOLDERS_H_
