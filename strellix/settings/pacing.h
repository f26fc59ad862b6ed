// The `pacing` setting: how the sends of each fifth of a second are spaced.
//
// Thread safety: plain functions.
#ifndef STRELLIX_SETTINGS_PACING_H_
#define STRELLIX_SETTINGS_PACING_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace strellix {

enum class Pacing : int32_t {
    kBurst = 0,  // a slice's sends back to back at its start (default)
    kEven = 1,   // a slice's sends spread evenly across it
};

// "burst" or "even", in any letter case, spaces around ignored; nullopt for anything else.
// An empty text is the default, burst.
std::optional<Pacing> ParsePacing(std::string_view text);

}  // namespace strellix

#endif  // STRELLIX_SETTINGS_PACING_H_
