#include "morvane/driver/converter.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/driver/backup.h"
#include "morvane/driver/command_line.h"
#include "morvane/driver/file_change.h"
#include "morvane/driver/job_paths.h"
#include "morvane/ini/ini_reader.h"
#include "morvane/ini/ini_writer.h"
#include "morvane/platform/console.h"
#include "morvane/platform/file_io.h"
#include "morvane/platform/local_time.h"
#include "morvane/platform/path.h"
#include "morvane/platform/unicode_text.h"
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

// What the first pass learnt about a job for the check and diff reports.
struct JobChange {
    bool changed = false;
    std::string diff;  // the unified diff, when asked for
};

// The UTF-8 form of UTF-16 bytes after their byte-order mark (the bytes as they are if they
// are not well-formed).
std::string Utf16AsUtf8(const std::string& bytes, bool bigEndian) {
    std::string text;
    if (!morvane::Utf16ToUtf8(std::string_view(bytes).substr(2), bigEndian, text)) return bytes;
    return text;
}

JobChange CompareWithInput(const ConversionJob& job, bool wantDiff) {
    std::string before;
    if (morvane::ReadWholeFile(job.inputPath, before) != morvane::FileReadStatus::kOk) {
        throw std::runtime_error("Unable to read file \"" + job.inputPath + "\"");
    }
    std::string after = FormatIniText(*job.image, morvane::LocalTimeNow());
    const morvane::TextForm form = job.image->Encoding().form;
    if (form == morvane::TextForm::kUtf16Le || form == morvane::TextForm::kUtf16Be) {
        // Compared, and shown, as the UTF-8 text they hold: lines of UTF-16 bytes would not
        // split at their line ends, nor show the stamp's phrase.
        before = Utf16AsUtf8(before, form == morvane::TextForm::kUtf16Be);
        after = Utf16AsUtf8(after, form == morvane::TextForm::kUtf16Be);
    }
    JobChange change;
    change.diff = ChangeOf(before, after, job.inputPath, job.outputPath);
    change.changed = !change.diff.empty();
    if (!wantDiff) change.diff.clear();
    return change;
}

// Keeps the job's original in the backup folder (once per input: jobs that share an input
// share its backup) and writes the output. The original's path holds the original or the
// converted file at every moment: the backup is a second name of the original (or a copy),
// and the output replaces its target atomically. When the output goes elsewhere, the
// original leaves its path only after the output is written (the move into the
// backup). A failed write removes the backup it made, so a failed job leaves its files as
// they were.
void ConvertJob(const ConversionJob& job, bool makeBackups, bool inputBackedUp,
                const DriverContext& context) {
    std::string backup;
    if (makeBackups && !inputBackedUp) {
        if (context.fileSystem->Kind(job.inputPath) == morvane::PathKind::kOther) {
            morvane::ConsoleWrite("\n[WARNING] '%s' is not a regular file: no backup is kept",
                                  {job.inputPath});
        } else {
            backup = KeepBackup(job.inputPath, job.backupPath, context);
        }
    }
    try {
        WriteIniFile(*job.image, job.outputPath);
    } catch (...) {
        if (!backup.empty()) context.fileSystem->Remove(backup);
        throw;
    }
    if (!backup.empty() && !morvane::SamePath(job.inputPath, job.outputPath, context.style)) {
        if (const auto error = context.fileSystem->Remove(job.inputPath)) {
            throw std::runtime_error("Unable to move file [" + job.inputPath + "] to [" + backup +
                                     "].Error is [" + std::to_string(error->code) + "][" +
                                     error->text + "]");
        }
    }
}

std::string StrictFailure(std::size_t warnings) {
    return "-strict: " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") +
           " above; no file was written";
}

int Run(int argc, const char* const argv[], const DriverContext& context) {
    if (IsHelpRequest(argc, argv)) {
        morvane::ConsoleWrite(UsageText());
        return 0;
    }
    CommandLineOptions options =
        WithContext("Command line arguments: ", [&] { return ParseCommandLine(argc, argv); });
    if (!options.schemeFile) {
        options.schemeFile = kDefaultScheme;
        morvane::ConsoleWrite(std::string(kDefaultSchemeNotice) + "%s'", {kDefaultScheme});
    }
    const std::string scheme = context.MakeAbsolute(options.schemeFile.Value());
    const bool strict = options.strict.ValueOr(false);
    const morvane::WarningScope warnings(strict);

    std::vector<ConversionJob> jobs = WithContext("XML schema file '" + scheme + "': ", [&] {
        CSchemaParser parser(options.sectionNameRegex.ValueOr(false));
        return LoadScheme(scheme, parser);
    });
    ResolveJobPaths(options, jobs, context);
    CheckJobPaths(jobs, context.style);
    const bool checkOnly = options.checkOnly.ValueOr(false);
    const bool showDiff = options.showDiff.ValueOr(false);
    const bool makeBackups = !options.noBackup.ValueOr(false) && !checkOnly;

    IniReadOptions readOptions;
    readOptions.ansiCodePage = options.ansiCodePage.ValueOr(morvane::CodePage::k1251);
    // With several files, a warning of the reader says which file it is about.
    readOptions.nameFileInWarnings = jobs.size() > 1;
    std::vector<JobChange> changes(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        ConversionJob& job = jobs[i];
        WithContext(JobContext(job), [&] {
            ReadIniFile(*job.image, job.inputPath, readOptions);
            UseActionsFor(job, job.image->Encoding());
            job.actions.Run(*job.image);
            if (strict && warnings.Count() > 0) return;  // the run fails below; create nothing
            if (checkOnly || showDiff) changes[i] = CompareWithInput(job, showDiff);
            if (checkOnly) return;
            if (makeBackups) EnsureDirectories(job.backupPath, context);
            EnsureDirectories(job.outputPath, context);
        });
    }
    if (strict && warnings.Count() > 0) throw std::runtime_error(StrictFailure(warnings.Count()));
    std::size_t changed = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const ConversionJob& job = jobs[i];
        if (!changes[i].diff.empty()) morvane::ConsoleWrite("%s", {changes[i].diff});
        if (checkOnly) {
            if (changes[i].changed) ++changed;
            morvane::ConsoleWrite(changes[i].changed
                                      ? "\nFile '%s' would be converted to file '%s': changed"
                                      : "\nFile '%s' would be converted to file '%s': unchanged "
                                        "apart from its stamp",
                                  {job.inputPath, job.outputPath});
            continue;
        }
        bool inputBackedUp = false;
        for (std::size_t k = 0; k < i && !inputBackedUp; ++k) {
            inputBackedUp = morvane::SamePath(jobs[k].inputPath, job.inputPath, context.style);
        }
        WithContext(JobContext(job), [&] { ConvertJob(job, makeBackups, inputBackedUp, context); });
        morvane::ConsoleWrite("\nFile '%s' successfully converted to file '%s'",
                              {job.inputPath, job.outputPath});
    }
    if (checkOnly) {
        morvane::ConsoleWrite("\nCheck by the '%s' scenario completed: " + std::to_string(changed) +
                                  " of " + std::to_string(jobs.size()) + " files would change",
                              {scheme});
        return changed > 0 ? 2 : 0;
    }
    morvane::ConsoleWrite("\nFile conversions by the '%s' scenario successfully completed",
                          {scheme});
    return 0;
}

}  // namespace

int RunConverter(int argc, const char* const argv[], const DriverContext& context) {
    int code = 1;
    try {
        code = Run(argc, argv, context);
    } catch (const std::exception& e) {
        morvane::ConsoleWrite("\n[EXCEPTION] %s", {e.what()});
    } catch (...) {
        morvane::ConsoleWrite("\n[EXCEPTION] unknown error");
    }
    morvane::ConsoleWrite("\nERROR:" + std::to_string(code));
    morvane::ConsoleFinish();
    return code;
}
