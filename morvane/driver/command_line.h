// The converter's command line.
//
//   morvane [scheme] [-f input | -files pattern] [-o output] [-fdir folder] [-nobackup]
//           [-sectionnameregex] [-check] [-diff] [-strict] [-encoding NAME] [--json file|-]
//   morvane -h | --help | /?
//   morvane -version | --version
//
// Any order, each at most once; options are matched exactly, case included. A value never
// begins with "-".
#ifndef MORVANE_DRIVER_COMMAND_LINE_H_
#define MORVANE_DRIVER_COMMAND_LINE_H_

#include <optional>
#include <string>

#include "morvane/platform/code_page.h"

namespace morvane {

// What the command line gave; every field is unset until given.
struct CommandLineOptions {
    std::optional<std::string> schemeFile;     // the one word that does not begin with "-"
    std::optional<std::string> inputSpec;      // -f: the input INI specification of the first job
    std::optional<std::string> filesSpec;      // -files: every file the first job converts
    std::optional<std::string> outputSpec;     // -o: the output file of the first job
    std::optional<bool> noBackup;              // -nobackup: no backup of the unconverted files
    std::optional<std::string> baseDirectory;  // -fdir: the base of relative specs and backups
    std::optional<bool> sectionNameRegex;      // -sectionnameregex: section names are expressions
    std::optional<bool> strict;                // -strict (or --strict): every warning is an error
    std::optional<bool> checkOnly;  // -check (--check): convert, write nothing, tell what changes
    std::optional<bool> showDiff;   // -diff (--diff): print how each changed file changes
    std::optional<std::string> jsonReport;  // --json: the file of the result report, "-": stdout
    // -encoding: the ANSI code page of files that are neither UTF-8 nor UTF-16 (default 1251)
    std::optional<CodePage> ansiCodePage;
};

// True when any argument after the program name asks for help: "-h", "--help" or "/?".
bool IsHelpRequest(int argc, const char* const argv[]);

// True when any argument after the program name asks for the program's version: "-version" or
// "--version" (help, when asked for too, comes first).
bool IsVersionRequest(int argc, const char* const argv[]);

// The short usage that help prints: every option on a line of its own, each line preceded by
// "\n" (the console's message form). ASCII.
const char* UsageText();

// Where --json sends the result report (its value: a file or "-"), looked up before the
// command line is read, so that a run whose command line is wrong still reports; no result
// without a well-formed --json.
std::optional<std::string> JsonReportTarget(int argc, const char* const argv[]);

// Reads the arguments after the program name (argv[0]). Throws std::runtime_error with one of
// "XML scheme file defined twice", "'<option>' option defined twice", "'<option>' option
// invalid value" (no next word, or it is empty or begins with "-"; checked after "defined
// twice"), "'-encoding' option names an unknown encoding '<name>'; known: 1251 (windows-1251),
// 1252 (windows-1252)" and "unrecognized option '<word>'". Pure; any thread.
CommandLineOptions ParseCommandLine(int argc, const char* const argv[]);

}  // namespace morvane

#endif  // MORVANE_DRIVER_COMMAND_LINE_H_
