/*
 * Turns the arguments after "merge" into options, adds the named results files up into one result,
 * prints a summary and writes the outputs asked for. RunMergeCommand drives the steps in a fixed
 * order: parse, read every file, merge, judge the conditions, print, write, and only then choose
 * the exit code. The conditions are judged before writing because their verdicts travel inside the
 * merged results.
 */
#include "strellix/app/merge_command.h"

#include <cstdio>
#include <set>

#include "strellix/app/console_text.h"
#include "strellix/app/headless_options.h"
#include "strellix/app/headless_run.h"
#include "strellix/app/results_data.h"
#include "strellix/app/results_merge.h"
#include "strellix/app/results_writer.h"

namespace strellix {

std::string MergeUsage() {
    return "Usage: strellix-headless merge FILE.json... [--json FILE] [--csv FILE]\n"
           "                         [--report FILE] [--fail-if CONDITION]...\n"
           "  FILE.json        results files of runs that ran side by side (--json of each run)\n"
           "  --json FILE      write the merged results as JSON\n"
           "  --csv FILE       write one line a wall-clock second as CSV\n"
           "  --report FILE    write the report page, with a table of the merged runs\n"
           "  --fail-if COND   exit with status 3 when COND holds for the merged results\n";
}

bool ParseMergeOptions(const std::vector<std::string>& args, MergeOptions& options,
                       std::string& error) {
    // Starting from a fresh value keeps settings of an earlier call out. After a false return it
    // holds only what came before the bad argument, so use it only when the call returned true.
    options = MergeOptions();
    options.commandLine = CommandLineText("strellix-headless merge", args);
    // Holds bare option names, so "--json=a" followed by "--json b" counts as given twice.
    std::set<std::string> seen;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only a leading "--" marks an option: "-x.json" is a file name, and after a lone "--" so
        // is "--json".
        if (optionsEnded || arg.rfind("--", 0) != 0) {
            if (arg.empty()) {
                error = "an empty file name";
                return false;
            }
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        // Split at the first '=', so the value may contain more of them: "--json=a=b" gives the
        // value "a=b". hasValue keeps "--json=" as an empty value, which is refused below, instead
        // of taking the next argument for it.
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        if (name != "--json" && name != "--csv" && name != "--report" && name != "--fail-if") {
            error = "unknown argument '" + arg + "'";
            return false;
        }
        // Conditions add up, so --fail-if may repeat; an output has room for one path.
        if (name != "--fail-if" && !seen.insert(name).second) {
            error = "option " + name + " given twice";
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value";
                return false;
            }
            // Advancing i here keeps the loop from reading the value again as a file name.
            value = args[++i];
        }
        if (name == "--fail-if") {
            FailCondition condition;
            std::string why;
            if (!ParseFailCondition(value, condition, why)) {
                error = "option --fail-if: " + why;
                return false;
            }
            options.failIf.push_back(condition);
            continue;
        }
        if (value.empty()) {
            error = "option " + name + " needs a file name";
            return false;
        }
        (name == "--json"  ? options.jsonPath
         : name == "--csv" ? options.csvPath
                           : options.reportPath) = value;
    }
    if (options.files.empty()) {
        error = "merge needs at least one results file";
        return false;
    }
    return true;
}

int RunMergeCommand(const std::vector<std::string>& args) {
    MergeOptions options;
    std::string error;
    if (!ParseMergeOptions(args, options, error)) {
        ConsoleLine(stderr, "strellix-headless merge: " + error);
        std::fputs(MergeUsage().c_str(), stderr);
        return kExitBadArguments;
    }
    // Every file is read before anything is written, and every unusable one is named. The
    // runs are added one at a time, so that only one is held in memory besides the sum.
    ResultsMerger merger;
    std::vector<std::string> warnings;
    const std::vector<std::string> errors = AddResultsFiles(options.files, merger, warnings);
    for (const std::string& e : errors) ConsoleLine(stderr, "strellix-headless merge: " + e);
    if (!errors.empty()) return kExitFailed;

    ResultsData merged = merger.Result(warnings);
    for (const std::string& warning : warnings) {
        ConsoleLine(stderr, "strellix-headless merge: warning: " + warning);
    }
    merged.commandLine = options.commandLine;
    // These lines decide the exit code and are printed last, after the files have been written.
    const std::vector<std::string> failed = FailedConditions(options.failIf, merged);
    // Each condition is also judged alone, because the list above holds only those that failed and
    // the report shows a verdict for every one.
    for (const FailCondition& condition : options.failIf) {
        merged.conditions.push_back(
            {condition.text, !FailedConditions({condition}, merged).empty()});
    }

    std::string out = "Merged " + std::to_string(merged.sources.size()) + " runs:";
    for (const ResultsSource& s : merged.sources) {
        out += "\n  " + s.label + " (" + s.host + ", " + s.file + ")" +
               (s.startApart ? ", started more than 1 s apart from the others" : "");
    }
    out += "\n  sent:                " + std::to_string(merged.sent) + "\n";
    out += "  received:            " + std::to_string(merged.received) + "\n";
    out += "  placed:              " + std::to_string(merged.placed) + "\n";
    out += "  errors:              " + std::to_string(merged.errors) + "\n";
    out += FormatResultsSummary(merged);
    std::fputs(out.c_str(), stdout);
    // Flushed before the files are written, so that the summary is out ahead of any write errors
    // on stderr.
    std::fflush(stdout);

    bool written = true;
    for (const std::string& e :
         WriteResultsFiles(merged, {options.jsonPath, options.csvPath, options.reportPath})) {
        ConsoleLine(stderr, "strellix-headless merge: " + e);
        written = false;
    }
    for (const std::string& line : failed) ConsoleLine(stdout, "failed: " + line);
    // An output that could not be written outranks a condition that holds: with both, the exit
    // code is kExitFailed.
    if (!written) return kExitFailed;
    return failed.empty() ? kExitCompleted : kExitConditionFailed;
}

}  // namespace strellix
