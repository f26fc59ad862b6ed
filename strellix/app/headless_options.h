// The command line of the headless program:
//   strellix-headless [--settings FILE] [--seconds N] [--max] [--rate N] [--json FILE]
//                     [--csv FILE] [--report FILE] [--fail-if CONDITION]... [--label TEXT]
//                     [--hlog FILE] [--start-at TIME] [--help]
//   strellix-headless --version
//   strellix-headless merge ... (merge_command.h)
//
// Thread safety: plain functions on plain values.
#ifndef STRELLIX_APP_HEADLESS_OPTIONS_H_
#define STRELLIX_APP_HEADLESS_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "strellix/app/fail_conditions.h"
#include "strellix/app/start_at.h"

namespace strellix {

struct HeadlessOptions {
    std::string settingsPath;        // empty: settings.ini beside the program
    int seconds = 10;                // how long the run lasts (with --max: at most)
    bool max = false;                // switch MAX on right after Start, end when max mode has ended
    bool help = false;               // print the usage and do nothing else
    bool version = false;            // print the program's version and do nothing else
    int rate = 0;                    // the target rate of this run only; 0: the settings' rate
    std::string jsonPath;            // results as JSON; empty: none
    std::string csvPath;             // the per-second series as CSV; empty: none
    std::string reportPath;          // the report page; empty: none
    std::string label;               // names the run in its results; empty: the host name
    std::string hlogPath;            // the interval histogram log; empty: none
    std::optional<StartAt> startAt;  // wait for this moment before Start; none: start at once
    int64_t startAtUtcUs = 0;        // that moment, resolved by the caller (CheckStartMoment)
    std::vector<FailCondition> failIf;  // exit status 3 when any of them holds after the run
    std::string commandLine;            // the arguments as given, joined by blanks (for the report)
};

// `program` and `args` joined by blanks as a shell would read them back: an argument that is
// empty or holds a blank or a quote in single quotes (for the report page).
std::string CommandLineText(const std::string& program, const std::vector<std::string>& args);

// The usage text (ends with a line break).
std::string HeadlessUsage();

// Parses the arguments after the program name. Options take their value as the next
// argument or after '=' ("--seconds 5", "--seconds=5"). N is a whole number from 1 to
// 86400; the rate 1 to 30000 (the window's range). --fail-if may be given again and again;
// each condition is parsed here, so a bad one stops the program before the run. Returns false
// with `error` set to the operator's message on an unknown option, a missing or bad value, or
// an option other than --fail-if given twice, and on --hlog in a build without the interval
// log (built without zlib).
bool ParseHeadlessOptions(const std::vector<std::string>& args, HeadlessOptions& options,
                          std::string& error);

}  // namespace strellix

#endif  // STRELLIX_APP_HEADLESS_OPTIONS_H_
