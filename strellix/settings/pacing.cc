/*
 * Turns the text of the pacing setting into a Pacing value by trimming it, lowering its case and
 * comparing whole words.
 */
#include "strellix/settings/pacing.h"

#include <cctype>
#include <string>

namespace strellix {

std::optional<Pacing> ParsePacing(std::string_view text) {
    // The cast matters: isspace is undefined for negative values, which a plain char can hold.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    std::string lower;
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.empty() || lower == "burst") return Pacing::kBurst;
    if (lower == "even") return Pacing::kEven;
    return std::nullopt;
}

}  // namespace strellix
