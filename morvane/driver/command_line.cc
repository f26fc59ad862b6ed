#include "morvane/driver/command_line.h"

#include <deque>
#include <stdexcept>

namespace {

void SetFlag(COptional<bool>& flag, const std::string& option) {
    if (flag) throw std::runtime_error("'" + option + "' option defined twice");
    flag = true;
}

// Takes the value after `option` from the front of `words` (the option itself is gone).
void SetValue(COptional<std::string>& field, const std::string& option,
              std::deque<std::string>& words) {
    if (field) throw std::runtime_error("'" + option + "' option defined twice");
    if (words.empty() || words.front().empty() || words.front()[0] == '-') {
        throw std::runtime_error("'" + option + "' option invalid value");
    }
    field = words.front();
    words.pop_front();
}

}  // namespace

CommandLineOptions ParseCommandLine(int argc, const char* const argv[]) {
    std::deque<std::string> words;
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i] != nullptr ? argv[i] : "");

    CommandLineOptions options;
    while (!words.empty()) {
        const std::string word = words.front();
        words.pop_front();
        if (word.empty() || word[0] != '-') {
            if (options.schemeFile) throw std::runtime_error("XML scheme file defined twice");
            options.schemeFile = word;
        } else if (word == "-nobackup") {
            SetFlag(options.noBackup, word);
        } else if (word == "-f") {
            SetValue(options.inputSpec, word, words);
        } else if (word == "-o") {
            SetValue(options.outputSpec, word, words);
        } else if (word == "-fdir") {
            SetValue(options.baseDirectory, word, words);
        } else if (word == "-sectionnameregex") {
            SetFlag(options.sectionNameRegex, word);
        } else if (word == "-strict" || word == "--strict") {
            SetFlag(options.strict, word);
        } else {
            throw std::runtime_error("unrecognized option '" + word + "'");
        }
    }
    return options;
}
