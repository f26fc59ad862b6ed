// The merge command of the headless program:
//   strellix-headless merge FILE.json... [--json FILE] [--csv FILE] [--report FILE]
//                           [--fail-if CONDITION]...
// reads the results files of runs that ran side by side, merges them (results_merge.h) and
// writes the same outputs a run writes, with the same exit codes.
//
// Thread safety: call from one thread.
#ifndef STRELLIX_APP_MERGE_COMMAND_H_
#define STRELLIX_APP_MERGE_COMMAND_H_

#include <string>
#include <vector>

#include "strellix/app/fail_conditions.h"

namespace strellix {

struct MergeOptions {
    std::vector<std::string> files;  // the results files, in the order given
    std::string jsonPath, csvPath, reportPath;
    std::vector<FailCondition> failIf;
    std::string commandLine;  // for the report
};

std::string MergeUsage();

// Parses the arguments after "merge". Options as for a run ("--json F" or "--json=F"); "--"
// ends the options. Returns false with `error` on an unknown option, a missing or bad value,
// an option other than --fail-if given twice, or no file at all.
bool ParseMergeOptions(const std::vector<std::string>& args, MergeOptions& options,
                       std::string& error);

// Runs the command on the arguments after "merge" and returns the exit code: 0 merged, 1 a
// file that cannot be used (each named with its reason on stderr; nothing is written) or an
// output that cannot be written, 2 a bad command line, 3 a --fail-if condition holds.
int RunMergeCommand(const std::vector<std::string>& args);

}  // namespace strellix

#endif  // STRELLIX_APP_MERGE_COMMAND_H_
