/*
 * Copies the pattern in one pass from left to right, putting the next argument in place of each
 * "%s".
 */
#include "morvane/platform/placeholders.h"

namespace morvane {

std::string SubstitutePlaceholders(std::string_view pattern,
                                   std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 64);
    auto arg = args.begin();
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const std::size_t mark = pattern.find("%s", pos);
        if (mark == std::string_view::npos || arg == args.end()) {
            out.append(pattern.substr(pos));
            break;
        }
        out.append(pattern.substr(pos, mark - pos));
        out.append(*arg++);
        // Continues behind the mark in the pattern, so a "%s" inside an inserted argument is never
        // replaced.
        pos = mark + 2;
    }
    return out;
}

}  // namespace morvane
