/*
 * Turns the program's arguments into CommandLineOptions and holds the help text. ParseCommandLine
 * works through a queue of words: each option is taken off the front, and one that needs a value
 * takes the next word as well. Every option may be given once; a repeat, a bad value or an unknown
 * option throws std::runtime_error. The help, version and JSON lookups scan argv by themselves and
 * do not throw on bad options, so they also answer for a command line that ParseCommandLine
 * rejects.
 */
#include "morvane/driver/command_line.h"

#include <deque>
#include <optional>
#include <stdexcept>

namespace morvane {

namespace {

// The optional tells "not given" from "given", which is what makes a repeat detectable; the flag
// is never set to false here.
void SetFlag(std::optional<bool>& flag, const std::string& option) {
    if (flag) throw std::runtime_error("'" + option + "' option defined twice");
    flag = true;
}

// The same rule as SetValue with `dashAllowed`, for a raw argument that may be null: not empty,
// and no leading dash unless it is "-" alone.
bool IsJsonValue(const char* word) {
    return word != nullptr && *word != '\0' && (word[0] != '-' || std::string(word) == "-");
}

// Takes the value after `option` from the front of `words` (the option itself is gone); with
// `dashAllowed` the value may be "-".
void SetValue(std::optional<std::string>& field, const std::string& option,
              std::deque<std::string>& words, bool dashAllowed = false) {
    if (field) throw std::runtime_error("'" + option + "' option defined twice");
    // A leading dash means the value was left out: in "-f -o x" the word after "-f" is "-o", and
    // the error names "-f" instead of taking "-o" as a file. A file name that does start with a
    // dash can be given as "./-x".
    if (words.empty() || words.front().empty() ||
        (words.front()[0] == '-' && !(dashAllowed && words.front() == "-"))) {
        throw std::runtime_error("'" + option + "' option invalid value");
    }
    field = words.front();
    words.pop_front();
}

}  // namespace

CommandLineOptions ParseCommandLine(int argc, const char* const argv[]) {
    std::deque<std::string> words;
    // Starts at 1 to pass over the program's name. A null argument becomes an empty word, so the
    // later code needs no null checks.
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i] != nullptr ? argv[i] : "");

    CommandLineOptions options;
    while (!words.empty()) {
        // A copy, because pop_front destroys the element, and the word is still needed for the
        // comparisons and the messages.
        const std::string word = words.front();
        words.pop_front();
        // An empty word also lands here and counts as the scheme file, so a second plain word
        // after it is an error.
        if (word.empty() || word[0] != '-') {
            if (options.schemeFile) throw std::runtime_error("XML scheme file defined twice");
            options.schemeFile = word;
        } else if (word == "-nobackup") {
            SetFlag(options.noBackup, word);
        } else if (word == "-f") {
            SetValue(options.inputSpec, word, words);
        } else if (word == "-files") {
            SetValue(options.filesSpec, word, words);
        } else if (word == "-o") {
            SetValue(options.outputSpec, word, words);
        } else if (word == "-fdir") {
            SetValue(options.baseDirectory, word, words);
        } else if (word == "-sectionnameregex") {
            SetFlag(options.sectionNameRegex, word);
        } else if (word == "-strict" || word == "--strict") {
            SetFlag(options.strict, word);
        } else if (word == "-check" || word == "--check") {
            // Both spellings set one flag, so "-check --check" is a repeat, and the message gives
            // the short form whichever was typed.
            SetFlag(options.checkOnly, "-check");
        } else if (word == "-diff" || word == "--diff") {
            SetFlag(options.showDiff, "-diff");
        } else if (word == "--json") {
            SetValue(options.jsonReport, word, words, true);
        } else if (word == "-encoding") {
            std::optional<std::string> name;
            // SetValue can't notice the repeat here: it fills the local `name`, which is new each
            // time, while the option itself is stored as a CodePage.
            if (options.ansiCodePage) throw std::runtime_error("'-encoding' option defined twice");
            SetValue(name, word, words);
            const std::optional<CodePage> page = CodePageNamed(*name);
            if (!page) {
                // The known names are written out here and again in UsageText; a new code page has
                // to be added to both.
                throw std::runtime_error("'-encoding' option names an unknown encoding '" + *name +
                                         "'; known: 1251 (windows-1251), 1252 (windows-1252)");
            }
            options.ansiCodePage = *page;
        } else {
            throw std::runtime_error("unrecognized option '" + word + "'");
        }
    }
    return options;
}

// Gives the report's target even when other options are wrong: "--json out.json -bogus" yields
// "out.json", although ParseCommandLine throws on it. The first "--json" with a usable value wins,
// and one in last place has no value and is not looked at.
std::optional<std::string> JsonReportTarget(int argc, const char* const argv[]) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] != nullptr && std::string(argv[i]) == "--json" && IsJsonValue(argv[i + 1])) {
            return std::string(argv[i + 1]);
        }
    }
    return std::nullopt;
}

// Has to be asked before ParseCommandLine, which knows none of these words: it would reject "-h"
// and take "/?" for the scheme file. The word counts in any position, even after an option that
// expects a value.
bool IsHelpRequest(int argc, const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i] != nullptr ? argv[i] : "";
        if (word == "-h" || word == "--help" || word == "/?") return true;
    }
    return false;
}

// Like the help request, this must come before parsing, where both spellings are unrecognized
// options.
bool IsVersionRequest(int argc, const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i] != nullptr ? argv[i] : "";
        if (word == "-version" || word == "--version") return true;
    }
    return false;
}

// One string literal, valid for the whole run. Each line begins with its line break and the last
// has none after it, so the caller ends the output. Options and defaults are described by hand and
// must be kept in step with ParseCommandLine.
const char* UsageText() {
    return "\nUsage: morvane [scheme] [options]"
           "\nConverts INI files by an XML conversion scheme (default: Morvane.xml in the current"
           "\nfolder), keeping a backup of every file it converts."
           "\n"
           "\n  scheme             the conversion scheme file"
           "\n  -f <input>         the input file of the scheme's first job"
           "\n  -files <dir/re/>   every file of folder dir whose name matches the regular"
           "\n                     expression re, each converted by the scheme's first job"
           "\n  -o <output>        the output file of the scheme's first job"
           "\n  -fdir <folder>     the folder of relative file names and of the backups"
           "\n                     (default: the program's folder)"
           "\n  -nobackup          keep no backup of the converted files"
           "\n  -sectionnameregex  the scheme's section names are regular expressions"
           "\n  -check, --check    convert everything but write nothing; exit code 0 when no"
           "\n                     file would change apart from its stamp, 2 when some would"
           "\n  -diff, --diff      print a unified diff of each file that changes"
           "\n  -strict            treat every warning as an error: nothing is written"
           "\n  --json <file>      write the result as JSON to the file; '-': to standard"
           "\n                     output, and the console text to standard error"
           "\n  -encoding <name>   the code page of files in neither UTF-8 nor UTF-16:"
           "\n                     1251 (the default) or 1252"
           "\n  -h, --help, /?     print this help"
           "\n  -version           print the program's version"
           "\n"
           "\nExit code: 0 done, 1 error, 2 (with -check) some file would change.";
}

}  // namespace morvane
