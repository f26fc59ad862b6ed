/*
 * Turns INI text into terminal settings. The loader reads the whole file and passes its text to
 * the parser, which walks it line by line, finds a key in a table of member pointers and has the
 * value converted straight into the field the table names. The parser works on a copy of the
 * caller's settings and assigns it back at the end, so a failed parse changes nothing for the
 * caller. An error gathers context on its way up: the reason, the key, the line number and finally
 * the path.
 */
#include "talvolink/terminal_config.h"

#include <charconv>
#include <limits>

#include "talvolink/platform.h"

namespace talvolink {
namespace {

constexpr char kFileName[] = "talvolink.ini";

// Carriage return counts as space because lines are split at '\n' alone; trimming removes the '\r'
// that CRLF files leave behind.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

template <typename Unsigned>
bool ParseWhole(std::string_view s, Unsigned& value) {
    if (s.empty() || s.front() < '0' || s.front() > '9') return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Both checks matter: ec reports overflow, such as 4294967296 for 32 bits, and end reports
    // leftover text, such as the 'x' in '5x'.
    return ec == std::errc() && end == s.data() + s.size();
}

bool ParsePercent(std::string_view s, double& value) {
    // The scan lets through digits with at most one point, since from_chars would also take a
    // minus sign, an exponent, "inf" or "nan". '5.' and '.5' pass; '.' has no digit and fails.
    std::size_t i = 0, digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0 || i != s.size()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && value <= 100.0;
}

// One key of [terminal]: its name and how its value is stored.
struct KeyRule {
    std::string_view name;
    std::uint32_t TerminalConfig::*u32 = nullptr;
    std::uint64_t TerminalConfig::*u64 = nullptr;
    double TerminalConfig::*percent = nullptr;
};

// A row must set exactly one member pointer: Store tests u32, then u64, and otherwise uses percent
// without a check.
const KeyRule kKeys[] = {
    {"capacity", &TerminalConfig::capacity},
    {"latency-ms", &TerminalConfig::latencyMs},
    {"jitter-ms", &TerminalConfig::jitterMs},
    {"reject-percent", nullptr, nullptr, &TerminalConfig::rejectPercent},
    {"fill-percent", nullptr, nullptr, &TerminalConfig::fillPercent},
    {"fill-after-ms", &TerminalConfig::fillAfterMs},
    {"disconnect-after", nullptr, &TerminalConfig::disconnectAfter},
    {"seed", nullptr, &TerminalConfig::seed},
};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// Stores `value` for `rule`, or explains why it does not fit.
bool Store(const KeyRule& rule, std::string_view value, TerminalConfig& config,
           std::string& reason) {
    std::string quoted = "'";
    // Quoting stops after 40 characters to keep the message short when the value is very long.
    quoted.append(value.substr(0, 40)).append("'");
    if (rule.u32 != nullptr) {
        if (ParseWhole(value, config.*rule.u32)) return true;
        reason = quoted + " is not a whole number from 0 to 4294967295";
    } else if (rule.u64 != nullptr) {
        if (ParseWhole(value, config.*rule.u64)) return true;
        reason = quoted + " is not a whole number from 0 to 18446744073709551615";
    } else {
        // For '100.5' the field already holds 100.5 when the range check fails, so `config` must
        // be a copy the caller can throw away.
        if (ParsePercent(value, config.*rule.percent)) return true;
        reason = quoted + " is not a percentage from 0 to 100";
    }
    return false;
}

}  // namespace

bool ParseTerminalConfig(std::string_view text, TerminalConfig& config, std::string& error) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // A mark left in place would become part of the first line and hide a '[' there. substr clamps
    // its length, so shorter text is fine.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    // Starting from the caller's values means that keys left out keep whatever was passed in.
    TerminalConfig parsed = config;
    bool seen[kKeyCount] = {};
    bool inTerminal = false;
    int lineNumber = 0;
    auto fail = [&](const std::string& reason) {
        error.assign("line ").append(std::to_string(lineNumber)).append(": ").append(reason);
        return false;
    };

    while (!text.empty()) {
        ++lineNumber;
        const std::size_t newline = text.find('\n');
        std::string_view line = Trim(text.substr(0, newline));
        // The last line may lack a newline. npos + 1 wraps to 0, so without this case that line
        // would be parsed forever.
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;

        if (line.front() == '[') {
            // A lone '[' fails here too, so the size minus 2 below cannot wrap.
            if (line.back() != ']') return fail("a section name must end with ']'");
            inTerminal = EqualsIgnoringCase(Trim(line.substr(1, line.size() - 2)), "terminal");
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fail("expected key = value");
        // Keys of other sections are ignored, but their lines have already had to contain '='.
        if (!inTerminal) continue;

        const std::string_view key = Trim(line.substr(0, equals));
        std::string_view value = line.substr(equals + 1);
        value = Trim(value.substr(0, value.find_first_of(";#")));
        std::size_t k = 0;
        while (k < kKeyCount && !EqualsIgnoringCase(key, kKeys[k].name)) ++k;
        if (k == kKeyCount) return fail(std::string("unknown key '").append(key).append("'"));
        // The flags last for the whole text, so a second [terminal] section cannot repeat a key
        // either.
        if (seen[k]) return fail(std::string(kKeys[k].name) + " is given twice");
        seen[k] = true;
        std::string reason;
        if (!Store(kKeys[k], value, parsed, reason)) {
            return fail(std::string(kKeys[k].name) + ": " + reason);
        }
    }
    config = parsed;
    return true;
}

bool LoadTerminalConfig(const std::string& directory, TerminalConfig& config, std::string& error) {
    const std::string path = JoinPath(directory, kFileName);
    std::string text, reason;
    switch (ReadWholeFile(path, text, reason)) {
        case ReadStatus::kMissing:
            return true;
        case ReadStatus::kFailed:
            error = path + ": " + reason;
            return false;
        case ReadStatus::kOk:
            break;
    }
    if (!ParseTerminalConfig(text, config, reason)) {
        error = path + ": " + reason;
        return false;
    }
    return true;
}

}  // namespace talvolink
