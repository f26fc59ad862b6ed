#include "morvane/driver/converter.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "morvane/driver/backup.h"
#include "morvane/driver/command_line.h"
#include "morvane/driver/file_change.h"
#include "morvane/driver/job_paths.h"
#include "morvane/driver/json_report.h"
#include "morvane/ini/ini_reader.h"
#include "morvane/ini/ini_writer.h"
#include "morvane/platform/console.h"
#include "morvane/platform/file_io.h"
#include "morvane/platform/file_reader.h"
#include "morvane/platform/file_size.h"
#include "morvane/platform/local_time.h"
#include "morvane/platform/path.h"
#include "morvane/platform/program_version.h"
#include "morvane/platform/unicode_text.h"
#include "morvane/platform/warnings.h"
#include "morvane/scheme/scheme_parser.h"

namespace morvane {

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

// Adds the size of the input file at `path` to `total`, the bytes of the files read so far
// (they stay in memory until the run ends), and refuses the file before it is read when the
// total would pass `largest` (0: no limit). A file whose size cannot be had is left to the
// reader, which says what is wrong with it.
void CheckInputSize(const std::string& path, std::uint64_t largest, std::uint64_t& total) {
    if (largest == 0) return;
    const std::optional<std::uint64_t> size = FileSize(path);
    if (!size) return;
    total += *size;
    if (total <= largest) return;
    const std::string limit = std::to_string(largest) +
                              " bytes that this 32-bit Morvane converts in one run; no file was "
                              "changed";
    throw std::runtime_error(total == *size
                                 ? "the file holds " + std::to_string(*size) +
                                       " bytes, more than the " + limit
                                 : "the run's input files hold " + std::to_string(total) +
                                       " bytes together, more than the " + limit);
}

std::string JobContext(const ConversionJob& job) {
    return "while converting '" + job.inputPath + "' to '" + job.outputPath + "': ";
}

// What the first pass learnt about a job for the check and diff reports.
struct JobChange {
    bool changed = false;
    std::string diff;  // the unified diff, when asked for
    // A diff too large to hold, made again from the texts when it is printed (the job's image
    // stays until then).
    std::unique_ptr<FileChange> largeDiff;
};

// Finishes a comparison once the whole converted text went to `change`. With `dropImage`
// (check mode: nothing will be written) the image is released before the diff is made, so
// that the two never take memory at the same time, unless the diff is made from the image
// again: then the image stays until the diff is printed. With `wholeDiff` (a report holds the
// diff) the diff is made as text in any case.
JobChange Conclude(ConversionJob& job, std::unique_ptr<FileChange> change, bool dropImage,
                   bool wholeDiff) {
    JobChange result;
    result.changed = change->Finish();
    const bool readsImage = change->DiffReadsSources();
    if (readsImage && !wholeDiff) {
        result.largeDiff = std::move(change);
        return result;
    }
    if (dropImage && !readsImage) job.image = std::make_unique<IniFileImage>();
    result.diff = change->Diff(job.inputPath, job.outputPath);
    change.reset();
    if (dropImage) job.image = std::make_unique<IniFileImage>();
    return result;
}

// The UTF-8 form of UTF-16 bytes after their byte-order mark (the bytes as they are if they
// are not well-formed).
std::string Utf16AsUtf8(const std::string& bytes, bool bigEndian) {
    std::string text;
    if (!Utf16ToUtf8(std::string_view(bytes).substr(2), bigEndian, text)) return bytes;
    return text;
}

// A UTF-16 file is compared, and shown, as the UTF-8 text it holds: lines of UTF-16 bytes
// would not split at their line ends, nor show the stamp's phrase. Both texts are held whole.
JobChange CompareWideWithInput(ConversionJob& job, bool wantDiff, bool dropImage) {
    std::string bytes;
    if (ReadWholeFile(job.inputPath, bytes) != FileReadStatus::kOk) {
        throw std::runtime_error("Unable to read file \"" + job.inputPath + "\"");
    }
    const bool bigEndian = job.image->Encoding().form == TextForm::kUtf16Be;
    const std::string original = Utf16AsUtf8(bytes, bigEndian);
    std::size_t at = 0;
    auto change = std::make_unique<FileChange>(
        [&original, &at](char* buffer, std::size_t size) {
            const std::size_t got = std::min(size, original.size() - at);
            original.copy(buffer, got, at);
            at += got;
            return got;
        },
        wantDiff);
    change->AddConverted(Utf16AsUtf8(FormatIniText(*job.image, LocalTimeNow()), bigEndian));
    return Conclude(job, std::move(change), dropImage, true);
}

// Compares the converted image with the job's input as the writer would write it, without
// writing anything: the input is read piece by piece beside the text the writer makes, so a
// file that does not change costs no more memory than its image. Without `wantDiff` the
// writer stops at the first difference. A diff larger than FileChange keeps reads the texts
// again: the input's bytes from the image (the file may have left its place by the time the
// diff is printed) and the text the writer makes of the image, with the same stamp.
JobChange CompareWithInput(ConversionJob& job, bool wantDiff, bool dropImage, bool wholeDiff) {
    const TextForm form = job.image->Encoding().form;
    if (form == TextForm::kUtf16Le || form == TextForm::kUtf16Be) {
        return CompareWideWithInput(job, wantDiff, dropImage);
    }
    // Opened with -diff too: an input that can no longer be read is an error either way.
    FileReader input;
    if (input.Open(job.inputPath) != FileReadStatus::kOk) {
        throw std::runtime_error("Unable to read file \"" + job.inputPath + "\"");
    }
    const LocalTime time = LocalTimeNow();
    std::unique_ptr<FileChange> change;
    if (wantDiff) {
        // The diff may read the input again: all of it is taken from the bytes the image was
        // made of, so the first reading is of the same bytes as well, and costs no reading of
        // the file.
        const IniFileImage* image = job.image.get();
        FileChange::Sources again;
        again.originalText = image->SourceText();
        again.converted = [image, time](const std::function<bool(std::string_view)>& piece) {
            EmitIniText(*image, time, piece);
        };
        change = std::make_unique<FileChange>(FileChange::Reader(), std::move(again));
    } else {
        FileChange::Reader readInput = [&input, &job](char* buffer, std::size_t size) {
            std::size_t got = 0;
            if (!input.Read(buffer, size, got)) {
                throw std::runtime_error("Unable to read file \"" + job.inputPath + "\"");
            }
            return got;
        };
        change = std::make_unique<FileChange>(std::move(readInput), false);
    }
    EmitIniText(*job.image, time,
                [&change](std::string_view piece) { return change->AddConverted(piece); });
    return Conclude(job, std::move(change), dropImage, wholeDiff);
}

// Writes the job's output to its temporary file (StagedWrites), with the stamp of `time`.
// `sourceChanged` is set when the input changed while it was converted; it must outlive the
// staged write.
void StageOutput(const ConversionJob& job, const LocalTime& time, StagedWrites& staged,
                 bool& sourceChanged) {
    const IniFileImage& image = *job.image;
    bool* changed = &sourceChanged;
    const auto content = [&image, time,
                          changed](const std::function<bool(std::string_view)>& write) {
        if (!EmitIniText(image, time, write)) return false;
        // Checked once the whole text is out and before it replaces anything: texts of a
        // file that another program cut short or wrote to meanwhile are not written.
        *changed = !image.SourcesUnchanged();
        return !*changed;
    };
    switch (staged.Stage(job.outputPath, content)) {
        case FileWriteStatus::kOk:
            return;
        case FileWriteStatus::kCannotCreate:
            throw std::runtime_error("Unable to create file [" + job.outputPath + "]");
        case FileWriteStatus::kCannotWrite:
            if (sourceChanged)
                throw std::runtime_error(ChangedWhileConvertedMessage(image.fileName));
            throw std::runtime_error("Unable to write file [" + job.outputPath + "]");
    }
}

// Keeps the job's original in the backup folder (once per input: jobs that share an input
// share its backup) and puts the staged output (number `index`) in place. The original's path
// holds the original or the converted file at every moment: the backup is a second name of
// the original (or a copy), and the output replaces its target atomically. When the output
// goes elsewhere, the original leaves its path only after the output is in place (the move
// into the backup). A failure removes the backup it made, so a failed job leaves its files
// as they were. Returns the backup it made; empty when it made none.
std::string ConvertJob(const ConversionJob& job, bool makeBackups, bool inputBackedUp,
                       const DriverContext& context, StagedWrites& staged, std::size_t index,
                       bool sourceChanged) {
    std::string backup;
    if (makeBackups && !inputBackedUp) {
        if (context.fileSystem->Kind(job.inputPath) == PathKind::kOther) {
            ConsoleWrite("\n[WARNING] '%s' is not a regular file: no backup is kept",
                         {job.inputPath});
        } else {
            backup = KeepBackup(job.inputPath, job.backupPath, context);
        }
    }
    const FileWriteStatus status = staged.Commit(index);
    if (status != FileWriteStatus::kOk) {
        if (!backup.empty()) context.fileSystem->Remove(backup);
        if (status == FileWriteStatus::kCannotCreate) {
            throw std::runtime_error("Unable to create file [" + job.outputPath + "]");
        }
        if (sourceChanged)
            throw std::runtime_error(ChangedWhileConvertedMessage(job.image->fileName));
        throw std::runtime_error("Unable to write file [" + job.outputPath + "]");
    }
    if (!backup.empty() && !SamePath(job.inputPath, job.outputPath, context.style)) {
        if (const auto error = context.fileSystem->Remove(job.inputPath)) {
            throw std::runtime_error("Unable to move file [" + job.inputPath + "] to [" + backup +
                                     "].Error is [" + std::to_string(error->code) + "][" +
                                     error->text + "]");
        }
    }
    return backup;
}

std::string StrictFailure(std::size_t warnings) {
    return "-strict: " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") +
           " above; no file was written";
}

// Warnings among the messages a recorder kept, without their leading line break.
std::vector<std::string> WarningsOf(std::vector<std::string> messages) {
    std::vector<std::string> warnings;
    for (std::string& message : messages) {
        if (message.starts_with("\n")) message.erase(0, 1);
        if (message.starts_with("[WARNING]")) warnings.push_back(std::move(message));
    }
    return warnings;
}

// The diff as a report holds it: lines that end with a line feed.
std::string DiffText(const std::string& consoleDiff) {
    if (consoleDiff.empty()) return consoleDiff;
    return consoleDiff.substr(1) + "\n";
}

// Runs `step` for the job of `file`; an error it raises is also the file's error.
template <typename Step>
void ForFile(FileReport* file, Step&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        if (file != nullptr) file->error = e.what();
        throw;
    }
}

// `report` is null when no report is asked for; otherwise it gets the scheme, every job and
// the warnings of each.
int Run(int argc, const char* const argv[], const DriverContext& context, RunReport* report) {
    if (IsHelpRequest(argc, argv)) {
        ConsoleWrite(UsageText());
        return 0;
    }
    if (IsVersionRequest(argc, argv)) {
        ConsoleWrite("\nMorvane %s", {ProgramVersion()});
        return 0;
    }
    CommandLineOptions options =
        WithContext("Command line arguments: ", [&] { return ParseCommandLine(argc, argv); });
    if (!options.schemeFile) {
        options.schemeFile = kDefaultScheme;
        ConsoleWrite(std::string(kDefaultSchemeNotice) + "%s'", {kDefaultScheme});
    }
    const std::string scheme = context.MakeAbsolute(*options.schemeFile);
    const bool strict = options.strict.value_or(false);
    const WarningScope warnings(strict);
    std::optional<ConsoleRecorder> recorder;
    if (report != nullptr) {
        recorder.emplace();
        report->scheme = scheme;
        report->check = options.checkOnly.value_or(false);
    }
    const auto takeWarnings = [&](std::vector<std::string>& into) {
        if (!recorder) return;
        for (std::string& warning : WarningsOf(recorder->Take()))
            into.push_back(std::move(warning));
    };

    std::vector<ConversionJob> jobs = WithContext("XML schema file '" + scheme + "': ", [&] {
        SchemaParser parser(options.sectionNameRegex.value_or(false));
        return LoadScheme(scheme, parser);
    });
    ResolveJobPaths(options, jobs, context);
    if (report != nullptr) {
        takeWarnings(report->warnings);
        for (const ConversionJob& job : jobs) {
            FileReport& file = report->files.emplace_back();
            file.input = job.inputPath;
            file.output = job.outputPath;
        }
    }
    const auto fileReport = [&](std::size_t i) {
        return report != nullptr ? &report->files[i] : nullptr;
    };
    CheckJobPaths(jobs, context.style);
    const bool checkOnly = options.checkOnly.value_or(false);
    const bool showDiff = options.showDiff.value_or(false);
    const bool makeBackups = !options.noBackup.value_or(false) && !checkOnly;
    // A report tells for every file whether it changes, also when nothing else compares.
    const bool compare = checkOnly || showDiff || report != nullptr;

    IniReadOptions readOptions;
    readOptions.ansiCodePage = options.ansiCodePage.value_or(CodePage::k1251);
    // With several files, a warning of the reader says which file it is about.
    readOptions.nameFileInWarnings = jobs.size() > 1;
    std::vector<JobChange> changes(jobs.size());
    std::uint64_t inputBytes = 0;
    RunFolders folders(context);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        ConversionJob& job = jobs[i];
        ForFile(fileReport(i), [&] {
            WithContext(JobContext(job), [&] {
                CheckInputSize(job.inputPath, context.largestInput, inputBytes);
                ReadIniFile(*job.image, job.inputPath, readOptions);
                UseActionsFor(job, job.image->Encoding());
                job.actions.Run(*job.image);
                if (report != nullptr) takeWarnings(report->files[i].warnings);
                if (strict && warnings.Count() > 0) return;  // the run fails below; create nothing
                if (compare) {
                    changes[i] = CompareWithInput(job, showDiff, checkOnly, report != nullptr);
                    if (report != nullptr) {
                        report->files[i].changed = changes[i].changed;
                        if (showDiff) report->files[i].diff = DiffText(changes[i].diff);
                    }
                }
                if (checkOnly) return;  // the comparison dropped the image
                if (makeBackups) folders.EnsureFor(job.backupPath);
                folders.EnsureFor(job.outputPath);
            });
        });
    }
    if (strict && warnings.Count() > 0) throw std::runtime_error(StrictFailure(warnings.Count()));
    // Every output goes to its temporary file first, and all of them to the disk at once: a
    // failure leaves every file as it was, and thousands of small files cost one flush.
    StagedWrites staged;
    const std::unique_ptr<bool[]> sourceChanged = std::make_unique<bool[]>(jobs.size());
    if (!checkOnly) {
        const LocalTime now = LocalTimeNow();
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            ForFile(fileReport(i), [&] {
                WithContext(JobContext(jobs[i]),
                            [&] { StageOutput(jobs[i], now, staged, sourceChanged[i]); });
            });
        }
        if (!staged.Flush()) {
            throw std::runtime_error("Unable to write the converted files to the disk");
        }
    }
    std::size_t changed = 0;
    // The backup of each input converted so far, by PathKey; empty when none was made.
    std::unordered_map<std::string, std::string> convertedInputs;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const ConversionJob& job = jobs[i];
        if (!changes[i].diff.empty()) ConsoleWrite("%s", {changes[i].diff});
        if (changes[i].largeDiff) {
            // Written as it is made, piece by piece; the image it is made from goes after it.
            changes[i].largeDiff->WriteDiff(
                job.inputPath, job.outputPath,
                [](std::string_view piece) { ConsoleWrite("%s", {piece}); });
            changes[i].largeDiff.reset();
            if (checkOnly) jobs[i].image = std::make_unique<IniFileImage>();
        }
        if (checkOnly) {
            if (changes[i].changed) ++changed;
            ConsoleWrite(changes[i].changed
                             ? "\nFile '%s' would be converted to file '%s': changed"
                             : "\nFile '%s' would be converted to file '%s': unchanged "
                               "apart from its stamp",
                         {job.inputPath, job.outputPath});
            continue;
        }
        // Not a structured binding: clang 14 cannot capture one in the lambdas below.
        const auto entry = convertedInputs.try_emplace(PathKey(job.inputPath, context.style));
        const auto input = entry.first;
        const bool first = entry.second;
        ForFile(fileReport(i), [&] {
            WithContext(JobContext(job), [&] {
                const std::string backup =
                    ConvertJob(job, makeBackups, !first, context, staged, i, sourceChanged[i]);
                if (first) input->second = backup;
            });
        });
        ConsoleWrite("\nFile '%s' successfully converted to file '%s'",
                     {job.inputPath, job.outputPath});
        if (report != nullptr) {
            takeWarnings(report->files[i].warnings);
            if (!input->second.empty()) report->files[i].backup = input->second;
        }
    }
    if (checkOnly) {
        ConsoleWrite("\nCheck by the '%s' scenario completed: " + std::to_string(changed) + " of " +
                         std::to_string(jobs.size()) + " files would change",
                     {scheme});
        return changed > 0 ? 2 : 0;
    }
    ConsoleWrite("\nFile conversions by the '%s' scenario successfully completed", {scheme});
    return 0;
}

// Writes the report where --json asked for it; a failure is told on the console and makes
// the run fail.
int WriteReport(const std::string& target, const RunReport& report) {
    const std::string text = FormatJsonReport(report);
    if (target == "-") {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
        return std::cout ? report.exitCode : 1;
    }
    if (WriteFileAtomically(target, text) != FileWriteStatus::kOk) {
        ConsoleWrite("\n[EXCEPTION] Unable to create file [%s]", {target});
        return 1;
    }
    return report.exitCode;
}

}  // namespace

int RunConverter(int argc, const char* const argv[], const DriverContext& context) {
    const std::optional<std::string> json = JsonReportTarget(argc, argv);
    if (json && *json == "-") ConsoleToStandardError();
    RunReport report;
    int code = 1;
    try {
        code = Run(argc, argv, context, json ? &report : nullptr);
    } catch (const std::exception& e) {
        ConsoleWrite("\n[EXCEPTION] %s", {e.what()});
        report.error = e.what();
    } catch (...) {
        ConsoleWrite("\n[EXCEPTION] unknown error");
        report.error = "unknown error";
    }
    if (json) {
        report.exitCode = code;
        // A relative name is taken from the current directory, as the scheme's.
        code = WriteReport(*json == "-" ? *json : context.MakeAbsolute(*json), report);
    }
    ConsoleWrite("\nERROR:" + std::to_string(code));
    ConsoleFinish();
    return code;
}

}  // namespace morvane
