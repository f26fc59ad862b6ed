// One run of the converter: the command line, the scheme, every job, the console report.
//
// The order of a run:
//   0. -h, --help or /? anywhere: print the usage and end (exit code 0);
//   1. parse the command line; default the scheme to "Morvane.xml" (with a notice) and make
//      its path absolute under the current directory;
//   2. load the scheme into jobs, resolve their paths, and refuse job lists that would lose
//      data (job_paths.h);
//   3. first pass, job by job: read the input, run the actions (with -strict, after the
//      first warning nothing more is created); with -check or -diff compare
//      the result with the input; unless -check, create the backup folder (unless -nobackup)
//      and the output folder;
//   4. unless -check, every job's output is written to its temporary file, and all of them
//      are put on the disk with one flush (StagedWrites);
//   5. second pass, job by job: print the job's diff (-diff); with -check report whether the
//      file would change; otherwise keep the original in the backup under a free name (unless
//      -nobackup; once per input), put the output in place (atomically for regular files),
//      remove an original whose output went elsewhere, and report the converted file.
// Nothing is changed before every job has been read, converted and written to its temporary
// file, so an error up to step 4 leaves every file as it was (only folders may have been
// created).
//
// With --json FILE (or -, standard output; the console then goes to standard error) the run
// ends by writing its result for programs (json_report.h). The original's path holds
// the original or the converted file at every moment; a failed write removes the backup it
// made. With -strict any warning of steps 2 and 3 is such an error, raised after step 3
// (morvane/platform/warnings.h).
//
// Every message goes through the console writer: it begins with "\n" and does not end with
// one. The run ends with "\nERROR:0" (exit code 0; with -check 2 when some file would change),
// or after an error with "\n[EXCEPTION] " and the message with its context, then "\nERROR:1"
// (exit code 1); on a terminal a final line break follows.
//
// Single-threaded.
#ifndef MORVANE_DRIVER_CONVERTER_H_
#define MORVANE_DRIVER_CONVERTER_H_

#include "morvane/driver/driver_context.h"

namespace morvane {

// Runs the converter with the program's arguments (argv[0] is the program's name and is not
// read) and returns the exit code. Never throws.
int RunConverter(int argc, const char* const argv[], const DriverContext& context);

}  // namespace morvane

#endif  // MORVANE_DRIVER_CONVERTER_H_
