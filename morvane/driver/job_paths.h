// Turning the file specifications of the conversion jobs into the paths a run works with.
//
// For every job: the file to read (inputPath), the file to write (outputPath) and where the
// unconverted file is kept (backupPath). Relative specifications are taken relative to the
// base directory: the -fdir folder (made absolute under the current directory) when given,
// otherwise the program's own folder, never the current directory. The backup goes to
// "old_version/<YYYYMMDDhhmmss>_conv" beside the input, or, with -fdir, below the base
// directory, mirroring the input's place below the base.
//
// These functions look at the file system (listings, kinds) but change nothing. One thread.
#ifndef MORVANE_DRIVER_JOB_PATHS_H_
#define MORVANE_DRIVER_JOB_PATHS_H_

#include <optional>
#include <string>
#include <vector>

#include "morvane/driver/command_line.h"
#include "morvane/driver/driver_context.h"
#include "morvane/scheme/conversion_job.h"

namespace morvane {

// Applies -f (or -files) and -o to the first job (and drops a first job that only wraps File
// elements), then fills the three paths of every job. When -o then reaches no job (the wrapper was
// dropped), a "[WARNING] " line says so; in a strict run (the options' strict flag, where the
// build has one) that is the error thrown instead. (-f always reaches the first job.) Throws
// std::runtime_error with "nothing to convert" (no job), "input ini file not specified" (the first
// job has no file), the unset-value error ("COptional::Value() uninitialized value") for a later
// job without a file, and the errors of ResolveInput and DeriveOutputName. With -files the first
// job (after a first job that only wraps others, which is dropped) is repeated for every file the
// pattern names (MatchingFiles), in the order of their names, each writing where that job writes
// its input (in place unless the scheme gives it an output file); -files with -f or -o is refused
// ("'-files' option cannot be used with '-f'", "... with '-o'").
void ResolveJobPaths(const CommandLineOptions& options, std::vector<ConversionJob>& jobs,
                     const DriverContext& context);

// The path of the input file named by `spec`:
//  - "<directory>/<regular expression>/" (the trailing "/" marks the form): the one file of
//    the directory (relative to `base` unless full) whose name wholly matches the ECMAScript
//    expression, letter case ignored. Throws std::runtime_error "invalid syntax for input ini
//    file name as regex pattern", "invalid input ini file regex pattern '<expr>': <reason>",
//    "could not determined input ini file: no file name match pattern '<expr>'" or "... more
//    then one file name match pattern '<expr>'".
//  - anything else: `spec` when it is a full path, else combined with `base`.
std::string ResolveInput(const std::string& spec, const std::string& base,
                         const DriverContext& context);

// Every file that the pattern form "<directory>/<regular expression>/" names, as ResolveInput
// reads it, in the order of the folder's listing (by name), at least one. Throws the errors of
// ResolveInput's pattern form, "... no file name match pattern '<expr>'" when none matches,
// and "invalid syntax for input ini file name as regex pattern" for a spec of another form.
std::vector<std::string> MatchingFiles(const std::string& spec, const std::string& base,
                                       const DriverContext& context);

// The output path for a job after the first whose output file name holds "*": the first
// entry of the input's folder (not the program itself, not beginning with ".") whose lower-
// cased name contains a match of the output pattern's wildcard expression, with its extension
// replaced by ".ini"; the output pattern itself when nothing matches. Throws
// std::runtime_error "invalid output file pattern '<spec>': <reason>" when the expression does
// not compile.
std::string DeriveOutputName(const std::string& inputPath, const std::string& spec,
                             const DriverContext& context);

// The relative folder (".", "./sub", ...) that leads from `base` down to `dir`; no result when
// `dir` is not `base` or below it.
std::optional<std::string> RelativeDir(const std::string& base, const std::string& dir,
                                       PathStyle style);

// "old_version" + separator + "YYYYMMDDhhmmss_conv" for the given time.
std::string BackupFolderName(const LocalTime& time, PathStyle style);

// Refuses, before anything is touched, job lists whose run would lose data: two jobs writing
// the same file ("output file '<path>' is written by more than one job"), and a job writing a
// file that another job reads ("input ini file '<path>' is converted by more than one job"
// when the two share that input, otherwise "output file '<path>' is the input ini file of a
// later job" or "... of an earlier job"). Jobs that read one input and write different files
// are accepted. Paths compare by the style's rules (letter case ignored on Windows).
void CheckJobPaths(const std::vector<ConversionJob>& jobs, PathStyle style);

}  // namespace morvane

#endif  // MORVANE_DRIVER_JOB_PATHS_H_
