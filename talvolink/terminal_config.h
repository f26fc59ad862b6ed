// The settings of the simulated terminal: section [terminal] of talvolink.ini in the
// terminal directory.
#ifndef TALVOLINK_TERMINAL_CONFIG_H_
#define TALVOLINK_TERMINAL_CONFIG_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace talvolink {

struct TerminalConfig {
    std::uint32_t capacity = 0;   // transactions processed per second; 0 = no limit
    std::uint32_t latencyMs = 1;  // from processing a transaction to its reply
    std::uint32_t jitterMs = 0;   // uniform random extra delay, 0..jitterMs
    double rejectPercent = 0;     // share of new orders refused by the trading system
    double fillPercent = 0;       // share of placed orders filled fillAfterMs later
    std::uint32_t fillAfterMs = 1000;
    std::uint64_t disconnectAfter = 0;  // accepted transactions before the server link drops
    std::uint64_t seed = 1;             // seed of the simulator's random choices
};

// Parses the text of talvolink.ini. Lines are "[section]", "key = value", empty, or comments
// starting with ';' or '#'; a value ends at a ';' or '#'. Section and key names are
// case-insensitive. Only [terminal] is read; its keys are those of TerminalConfig written as
// capacity, latency-ms, jitter-ms, reject-percent, fill-percent, fill-after-ms,
// disconnect-after and seed. Keys left out keep their defaults.
//
// Returns false on an unknown key in [terminal], a key given twice, a value that is not a
// number in the key's range (whole numbers; percentages 0..100 with decimals) or a line that
// is none of the above, with "line N: reason" in `error`.
bool ParseTerminalConfig(std::string_view text, TerminalConfig& config, std::string& error);

// Reads `directory`/talvolink.ini into `config`; a missing file leaves the defaults. Returns
// false when the file exists but cannot be read or does not parse; `error` then names the
// file ("<path>: line N: reason"). Any thread may call it.
bool LoadTerminalConfig(const std::string& directory, TerminalConfig& config, std::string& error);

}  // namespace talvolink

#endif  // TALVOLINK_TERMINAL_CONFIG_H_
