/*
 * Checks the program's arguments from left to right and fills a HeadlessOptions, stopping at the
 * first wrong one with a message for the operator. Each argument goes through the same steps:
 * split at '=', known name, not repeated, then a flag is set or a value is taken and checked in
 * its own branch. Conditions and start times are handed to their own parsers. File names are only
 * tested for being empty, so a path accepted here can still fail when it is opened.
 */
#include "strellix/app/headless_options.h"

#include <set>

namespace strellix {

namespace {

// The --seconds message below spells this limit out as text, so the two must change together.
constexpr int kMaxSeconds = 86400;

// Also written out in the --rate message and in the usage text.
constexpr int kMaxRate = 30000;

// A whole number 1..`most` written with digits only.
bool ParseWhole(const std::string& text, int most, int& result) {
    // Nine digits make at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow. Leading zeros count towards the nine: "007" gives 7, but ten zeros are refused.
    if (text.empty() || text.size() > 9) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // `result` is written only after this check, so a refused text leaves the caller's value as it
    // was.
    if (value < 1 || value > most) return false;
    result = value;
    return true;
}

}  // namespace

std::string CommandLineText(const std::string& program, const std::vector<std::string>& args) {
    std::string line = program;
    for (const std::string& arg : args) {
        line += ' ';
        // An empty argument becomes '' and so stays visible in the line; "a b" becomes 'a b',
        // which keeps it apart from two arguments.
        line += arg.find_first_of(" \t'\"") == std::string::npos && !arg.empty()
                    ? arg
                    : '\'' + arg + '\'';
    }
    return line;
}

std::string HeadlessUsage() {
    return "Usage: strellix-headless [--settings FILE] [--seconds N] [--max] [--rate N]\n"
           "                         [--json FILE] [--csv FILE] [--report FILE]\n"
           "                         [--fail-if CONDITION]... [--label TEXT] [--hlog FILE]\n"
           "                         [--start-at TIME]\n"
           "       strellix-headless merge FILE.json... [--json FILE] [--csv FILE] [--report "
           "FILE]\n"
           "                         [--fail-if CONDITION]...\n"
           "  --settings FILE  settings file to use (default: settings.ini beside the program)\n"
           "  --seconds N      run for N seconds (default 10); with --max: at most N seconds\n"
           "  --max            switch max mode on at once and stop when it has ended\n"
           "  --rate N         target rate of this run, 1 to 30000 (settings.ini keeps its own)\n"
           "  --json FILE      write the results as JSON\n"
           "  --csv FILE       write one line a second as CSV\n"
           "  --report FILE    write the report page (HTML with charts)\n"
           "  --fail-if COND   exit with status 3 when COND holds after the run, e.g.\n"
           "                   placed.p99>50ms, errors>0, achieved<0.99 (may be repeated)\n"
           "  --label TEXT     name of this run in its results (default: the host name)\n"
           "  --hlog FILE      write the response times as an interval histogram log\n"
           "  --start-at TIME  start at that moment: 2026-12-16T14:00:00Z (RFC 3339) or\n"
           "                   14:00[:00] (local time today), at most 24 hours ahead\n"
           "  merge            merge the results files of runs that ran side by side\n"
           "  --help           show this text\n"
           "  --version        show the program's version\n";
}

bool ParseHeadlessOptions(const std::vector<std::string>& args, HeadlessOptions& options,
                          std::string& error) {
    // Starts from the defaults, so a struct used for an earlier parse keeps none of its conditions
    // or paths. After a failure it may be partly filled and is not meant for a run.
    options = HeadlessOptions();
    options.commandLine = CommandLineText("strellix-headless", args);
    std::set<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        if (name.rfind("--", 0) == 0) {
            // The first '=' splits name from value, so a value may hold more of them:
            // "--fail-if=errors==0" gives the value "errors==0". An argument with a single dash is
            // not split, which makes "-h=1" an unknown argument.
            const size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
                hasValue = true;
            }
        }
        const bool takesValue = name == "--settings" || name == "--seconds" || name == "--rate" ||
                                name == "--json" || name == "--csv" || name == "--report" ||
                                name == "--fail-if" || name == "--label" || name == "--hlog" ||
                                name == "--start-at";
        const bool isFlag =
            name == "--max" || name == "--help" || name == "-h" || name == "--version";
        if (!takesValue && !isFlag) {
            error = "unknown argument '" + args[i] + "'";
            return false;
        }
        // "-h" is entered as "--help", so giving both counts as a repeat. --fail-if is tested
        // first and never enters the set, which is what lets it come again.
        if (name != "--fail-if" && !seen.insert(name == "-h" ? "--help" : name).second) {
            error = "option " + name + " given twice";
            return false;
        }
        // A flag does not end the parse: "--help --secs" is still refused for its second argument,
        // and the caller acts on help or version only once the whole line is good.
        if (isFlag) {
            if (hasValue) {
                error = "option " + name + " takes no value";
                return false;
            }
            if (name == "--max") {
                options.max = true;
            } else if (name == "--version") {
                options.version = true;
            } else {
                options.help = true;
            }
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, so "--settings --max" names a
            // file "--max". Moving `i` on keeps the loop from reading the value as an option.
            value = args[++i];
        }
        if (name == "--settings") {
            if (value.empty()) {
                error = "option --settings needs a file name";
                return false;
            }
            options.settingsPath = value;
        } else if (name == "--seconds") {
            if (!ParseWhole(value, kMaxSeconds, options.seconds)) {
                error =
                    "option --seconds needs a whole number from 1 to 86400, not '" + value + "'";
                return false;
            }
        } else if (name == "--rate") {
            if (!ParseWhole(value, kMaxRate, options.rate)) {
                error = "option --rate needs a whole number from 1 to 30000, not '" + value + "'";
                return false;
            }
        } else if (name == "--label") {
            // An empty label in the options means that none was given, so an empty one on the
            // command line is refused rather than silently ignored.
            if (value.empty()) {
                error = "option --label needs a text";
                return false;
            }
            options.label = value;
        } else if (name == "--hlog") {
#ifndef STRELLIX_INTERVAL_LOG
            error = "option --hlog is not available in this build (built without zlib)";
            return false;
#endif
            if (value.empty()) {
                error = "option --hlog needs a file name";
                return false;
            }
            options.hlogPath = value;
        } else if (name == "--start-at") {
            StartAt at;
            // The parser's message goes out as it is, without an option name in front. The moment
            // itself is resolved later by the caller, which has the clock.
            if (!ParseStartAt(value, at, error)) return false;
            options.startAt = at;
        } else if (name == "--fail-if") {
            FailCondition condition;
            std::string why;
            if (!ParseFailCondition(value, condition, why)) {
                error = "option --fail-if: " + why;
                return false;
            }
            options.failIf.push_back(condition);
        } else {
            if (value.empty()) {
                error = "option " + name + " needs a file name";
                return false;
            }
            // Only --json, --csv and --report get here. A new option with a value needs its own
            // branch above, or its value would end up in reportPath.
            std::string& path = name == "--json"  ? options.jsonPath
                                : name == "--csv" ? options.csvPath
                                                  : options.reportPath;
            path = value;
        }
    }
    return true;
}

}  // namespace strellix
