#include "morvane/driver/converter.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/driver/backup.h"
#include "morvane/driver/command_line.h"
#include "morvane/driver/job_paths.h"
#include "morvane/ini/ini_reader.h"
#include "morvane/ini/ini_writer.h"
#include "morvane/platform/console.h"
#include "morvane/platform/warnings.h"
#include "morvane/scheme/scheme_parser.h"

namespace {

constexpr const char* kDefaultScheme = "Morvane.xml";

// "В качестве имени xml-схемы будет использовано значение по умолчанию '"
constexpr const char* kDefaultSchemeNotice =
    "\n\xC2 \xEA\xE0\xF7\xE5\xF1\xF2\xE2\xE5 \xE8\xEC\xE5\xED\xE8 xml-\xF1\xF5\xE5\xEC\xFB "
    "\xE1\xF3\xE4\xE5\xF2 \xE8\xF1\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xED\xEE "
    "\xE7\xED\xE0\xF7\xE5\xED\xE8\xE5 \xEF\xEE \xF3\xEC\xEE\xEB\xF7\xE0\xED\xE8\xFE '";

// Runs `step`; an error it raises is raised again with `context` in front of its message.
template <typename Step>
auto WithContext(const std::string& context, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const std::exception& e) {
        throw std::runtime_error(context + e.what());
    }
}

std::string JobContext(const ConversionJob& job) {
    return "while converting '" + job.inputPath + "' to '" + job.outputPath + "': ";
}

// Writes the job's output. When the input was moved into its backup and the write fails, the
// input is moved back, so that a failed job leaves its file where it was.
void WriteOutput(const ConversionJob& job, bool backedUp, const DriverContext& context) {
    try {
        WriteIniFile(*job.image, job.outputPath);
    } catch (...) {
        if (backedUp && context.fileSystem->Kind(job.inputPath) == morvane::PathKind::kMissing) {
            context.fileSystem->Move(job.backupPath, job.inputPath);
        }
        throw;
    }
}

std::string StrictFailure(std::size_t warnings) {
    return "-strict: " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") +
           " above; no file was written";
}

int Run(int argc, const char* const argv[], const DriverContext& context) {
    CommandLineOptions options =
        WithContext("Command line arguments: ", [&] { return ParseCommandLine(argc, argv); });
    if (!options.schemeFile) {
        options.schemeFile = kDefaultScheme;
        morvane::ConsoleWrite(std::string(kDefaultSchemeNotice) + kDefaultScheme + "'");
    }
    const std::string scheme = context.MakeAbsolute(options.schemeFile.Value());
    const bool strict = options.strict.ValueOr(false);
    const morvane::WarningScope warnings(strict);

    std::vector<ConversionJob> jobs = WithContext("XML schema file '" + scheme + "': ", [&] {
        CSchemaParser parser(options.sectionNameRegex.ValueOr(false));
        return LoadScheme(scheme, parser);
    });
    ResolveJobPaths(options, jobs, context);
    const bool makeBackups = !options.noBackup.ValueOr(false);
    CheckJobPaths(jobs, makeBackups, context.style);

    for (ConversionJob& job : jobs) {
        WithContext(JobContext(job), [&] {
            ReadIniFile(*job.image, job.inputPath);
            job.actions.Run(*job.image);
            if (strict && warnings.Count() > 0) return;  // the run fails below; create nothing
            if (makeBackups) EnsureDirectories(job.backupPath, context);
            EnsureDirectories(job.outputPath, context);
        });
    }
    if (strict && warnings.Count() > 0) throw std::runtime_error(StrictFailure(warnings.Count()));
    for (const ConversionJob& job : jobs) {
        WithContext(JobContext(job), [&] {
            if (makeBackups) MoveToBackup(job.inputPath, job.backupPath, context);
            WriteOutput(job, makeBackups, context);
        });
        morvane::ConsoleWrite("\nFile '" + job.inputPath + "' successfully converted to file '" +
                              job.outputPath + "'");
    }
    morvane::ConsoleWrite("\nFile conversions by the '" + scheme +
                          "' scenario successfully completed");
    return 0;
}

}  // namespace

int RunConverter(int argc, const char* const argv[], const DriverContext& context) {
    int code = 1;
    try {
        code = Run(argc, argv, context);
    } catch (const std::exception& e) {
        morvane::ConsoleWrite(std::string("\n[EXCEPTION] ") + e.what());
    } catch (...) {
        morvane::ConsoleWrite("\n[EXCEPTION] unknown error");
    }
    morvane::ConsoleWrite("\nERROR:" + std::to_string(code));
    return code;
}
