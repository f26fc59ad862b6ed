// The converter's command line.
//
//   morvane [scheme] [-f input] [-o output] [-fdir folder] [-nobackup] [-sectionnameregex]
//           [-check] [-diff] [-strict] [-encoding NAME]
//   morvane -h | --help | /?
//
// Any order, each at most once; options are matched exactly, case included. A value never
// begins with "-".
#ifndef MORVANE_DRIVER_COMMAND_LINE_H_
#define MORVANE_DRIVER_COMMAND_LINE_H_

#include <string>

#include "morvane/platform/code_page.h"
#include "morvane/platform/optional.h"

// What the command line gave; every field is unset until given.
struct CommandLineOptions {
    COptional<std::string> schemeFile;     // the one word that does not begin with "-"
    COptional<std::string> inputSpec;      // -f: the input INI specification of the first job
    COptional<std::string> outputSpec;     // -o: the output file of the first job
    COptional<bool> noBackup;              // -nobackup: no backup of the unconverted files
    COptional<std::string> baseDirectory;  // -fdir: the base of relative specs and backups
    COptional<bool> sectionNameRegex;      // -sectionnameregex: section names are expressions
    COptional<bool> strict;                // -strict (or --strict): every warning is an error
    COptional<bool> checkOnly;  // -check (--check): convert, write nothing, tell what changes
    COptional<bool> showDiff;   // -diff (--diff): print how each changed file changes
    // -encoding: the ANSI code page of files that are neither UTF-8 nor UTF-16 (default 1251)
    COptional<morvane::CodePage> ansiCodePage;
};

// True when any argument after the program name asks for help: "-h", "--help" or "/?".
bool IsHelpRequest(int argc, const char* const argv[]);

// The short usage that help prints: every option on a line of its own, each line preceded by
// "\n" (the console's message form). ASCII.
const char* UsageText();

// Reads the arguments after the program name (argv[0]). Throws std::runtime_error with one of
// "XML scheme file defined twice", "'<option>' option defined twice", "'<option>' option
// invalid value" (no next word, or it is empty or begins with "-"; checked after "defined
// twice"), "'-encoding' option names an unknown encoding '<name>'; known: 1251 (windows-1251),
// 1252 (windows-1252)" and "unrecognized option '<word>'". Pure; any thread.
CommandLineOptions ParseCommandLine(int argc, const char* const argv[]);

#endif  // MORVANE_DRIVER_COMMAND_LINE_H_
