#include "strellix/app/headless_options.h"

#include <set>

namespace strellix {

namespace {

constexpr int kMaxSeconds = 86400;

// A whole number 1..kMaxSeconds written with digits only.
bool ParseSeconds(const std::string& text, int& seconds) {
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxSeconds) return false;
    seconds = value;
    return true;
}

}  // namespace

std::string HeadlessUsage() {
    return "Usage: strellix-headless [--settings FILE] [--seconds N] [--max]\n"
           "  --settings FILE  settings file to use (default: settings.ini beside the program)\n"
           "  --seconds N      run for N seconds (default 10); with --max: at most N seconds\n"
           "  --max            switch max mode on at once and stop when it has ended\n"
           "  --help           show this text\n";
}

bool ParseHeadlessOptions(const std::vector<std::string>& args, HeadlessOptions& options,
                          std::string& error) {
    options = HeadlessOptions();
    std::set<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        if (name.rfind("--", 0) == 0) {
            const size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
                hasValue = true;
            }
        }
        const bool takesValue = name == "--settings" || name == "--seconds";
        const bool isFlag = name == "--max" || name == "--help" || name == "-h";
        if (!takesValue && !isFlag) {
            error = "unknown argument '" + args[i] + "'";
            return false;
        }
        if (!seen.insert(name == "-h" ? "--help" : name).second) {
            error = "option " + name + " given twice";
            return false;
        }
        if (isFlag) {
            if (hasValue) {
                error = "option " + name + " takes no value";
                return false;
            }
            if (name == "--max") {
                options.max = true;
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
            value = args[++i];
        }
        if (name == "--settings") {
            if (value.empty()) {
                error = "option --settings needs a file name";
                return false;
            }
            options.settingsPath = value;
        } else if (!ParseSeconds(value, options.seconds)) {
            error = "option --seconds needs a whole number from 1 to 86400, not '" + value + "'";
            return false;
        }
    }
    return true;
}

}  // namespace strellix
