// The command line of the headless program:
//   strellix-headless [--settings FILE] [--seconds N] [--max] [--help]
//
// Thread safety: plain functions on plain values.
#ifndef STRELLIX_APP_HEADLESS_OPTIONS_H_
#define STRELLIX_APP_HEADLESS_OPTIONS_H_

#include <string>
#include <vector>

namespace strellix {

struct HeadlessOptions {
    std::string settingsPath;  // empty: settings.ini beside the program
    int seconds = 10;          // how long the run lasts (with --max: at most)
    bool max = false;          // switch MAX on right after Start, end when max mode has ended
    bool help = false;         // print the usage and do nothing else
};

// The usage text (ends with a line break).
std::string HeadlessUsage();

// Parses the arguments after the program name. Options take their value as the next
// argument or after '=' ("--seconds 5", "--seconds=5"). N is a whole number from 1 to
// 86400. Returns false with `error` set to the operator's message on an unknown option, a
// missing or bad value, or an option given twice.
bool ParseHeadlessOptions(const std::vector<std::string>& args, HeadlessOptions& options,
                          std::string& error);

}  // namespace strellix

#endif  // STRELLIX_APP_HEADLESS_OPTIONS_H_
