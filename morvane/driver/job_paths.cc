#include "morvane/driver/job_paths.h"

#include <algorithm>
#include <cstdio>
#include <regex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "morvane/patterns/cp1251_regex_traits.h"
#include "morvane/patterns/name_pattern.h"
#include "morvane/patterns/name_regex.h"
#include "morvane/platform/cp1251.h"
#include "morvane/platform/optional_value.h"
#include "morvane/platform/warnings.h"

namespace morvane {

namespace {

// Regular-expression traits whose case folding follows code page 1251, so that "icase" also
// folds Cyrillic letters of file names.
class IcaseTraits : public Cp1251RegexTraits {
public:
    char translate_nocase(char c) const {
        return static_cast<char>(ToLower1251(static_cast<unsigned char>(c)));
    }
};

// The name under which the program itself may appear in a folder listing: on Windows the
// executable's name cut at its first ".exe", with ".exe" appended; elsewhere its name.
std::string OwnFileName(const std::string& programPath, PathStyle style) {
    std::string name = FileNamePart(programPath);
    if (style == PathStyle::kWindows) {
        const std::size_t exe = name.find(".exe");
        if (exe != std::string::npos) name.resize(exe);
        name += ".exe";
    }
    return name;
}

std::string ResolveOutput(const ConversionJob& job, bool first, const std::string& base,
                          const DriverContext& context) {
    if (!job.outputFile) return job.inputPath;
    const std::string& spec = *job.outputFile;
    if (IsFullPath(spec, context.style)) return spec;
    if (first || spec.find('*') == std::string::npos) {
        return morvane::CombinePath(base, spec, context.style);
    }
    return DeriveOutputName(job.inputPath, spec, context);
}

std::string ResolveBackup(const std::string& inputPath, const std::string& base, bool underBase,
                          const std::string& folder, PathStyle style) {
    const std::string inputDir = DirectoryPart(inputPath);
    std::string backup;
    if (underBase) {
        backup = CombinePath(base, folder, style);
        if (const auto relative = RelativeDir(base, inputDir, style)) {
            backup = CombinePath(backup, *relative, style);
        }
    } else {
        backup = CombinePath(inputDir, folder, style);
    }
    return morvane::CombinePath(backup, morvane::FileNamePart(inputPath), style);
}

// The expression of the pattern form "<directory>/<expression>/": it cannot hold "/", since
// the opening one is the last before the closing one.
std::string PatternExpression(const std::string& spec) {
    const std::size_t open = spec.size() > 2 && spec.back() == '/'
                                 ? spec.rfind('/', spec.size() - 2)
                                 : std::string::npos;
    if (open == std::string::npos) {
        throw std::runtime_error("invalid syntax for input ini file name as regex pattern");
    }
    return spec.substr(open + 1, spec.size() - open - 2);
}

// The first job once for every file of -files, each a job of its own with the same actions.
void RepeatFirstJob(std::vector<ConversionJob>& jobs, const std::vector<std::string>& files) {
    std::vector<ConversionJob> repeated;
    repeated.reserve(jobs.size() + files.size() - 1);
    for (const std::string& file : files) {
        ConversionJob& job = repeated.emplace_back();
        job.file = file;
        if (jobs.front().outputFile) job.outputFile = jobs.front().outputFile;
        job.actions = jobs.front().actions;
    }
    for (std::size_t i = 1; i < jobs.size(); ++i) repeated.push_back(std::move(jobs[i]));
    jobs = std::move(repeated);
}

}  // namespace

void ResolveJobPaths(const CommandLineOptions& options, std::vector<ConversionJob>& jobs,
                     const DriverContext& context) {
    if (jobs.empty()) throw std::runtime_error("nothing to convert");
    if (options.filesSpec) {
        if (options.inputSpec) {
            throw std::runtime_error("'-files' option cannot be used with '-f'");
        }
        if (options.outputSpec) {
            throw std::runtime_error("'-files' option cannot be used with '-o'");
        }
    }
    bool dropped = false;
    if (options.filesSpec) {
        // The files go to the first job that converts: a first Convert element that only
        // wraps File elements would convert each of them with no action.
        if (!jobs.front().file && jobs.front().actions.Empty() && jobs.size() > 1) {
            jobs.erase(jobs.begin());
        }
        jobs.front().file = *options.filesSpec;
    } else if (options.inputSpec) {
        jobs.front().file = *options.inputSpec;
    } else if (!jobs.front().file && jobs.front().actions.Empty()) {
        // A Convert element that only wraps File elements. -o then applies to no job: it
        // does not move on to the next one.
        jobs.erase(jobs.begin());
        if (jobs.empty()) throw std::runtime_error("nothing to convert");
        dropped = true;
    }
    if (!dropped) {
        if (!jobs.front().file) throw std::runtime_error("input ini file not specified");
        if (options.outputSpec) jobs.front().outputFile = options.outputSpec;
    }
    if (dropped && options.outputSpec) {
        // Counted like every warning, so that -strict makes it the run's error.
        Warn(
            "\n[WARNING] the '-o' option reached no file: the first Convert element of the "
            "scheme only wraps File elements, which keep their own output files");
    }

    const bool underBase = options.baseDirectory.has_value();
    const std::string base =
        underBase ? context.MakeAbsolute(*options.baseDirectory) : context.ProgramDirectory();
    const std::string folder = BackupFolderName(context.startTime, context.style);
    std::size_t firstJobs = 1;  // the jobs of the scheme's first job
    if (options.filesSpec) {
        const std::vector<std::string> files = MatchingFiles(*options.filesSpec, base, context);
        RepeatFirstJob(jobs, files);
        firstJobs = files.size();
    }

    for (std::size_t i = 0; i < jobs.size(); ++i) {
        ConversionJob& job = jobs[i];
        job.inputPath = ResolveInput(RequiredValue(job.file), base, context);
        job.outputPath = ResolveOutput(job, i < firstJobs, base, context);
        job.backupPath = ResolveBackup(job.inputPath, base, underBase, folder, context.style);
    }
}

std::string ResolveInput(const std::string& spec, const std::string& base,
                         const DriverContext& context) {
    const PathStyle style = context.style;
    if (spec.empty() || spec.back() != '/') {
        return morvane::IsFullPath(spec, style) ? spec : morvane::CombinePath(base, spec, style);
    }
    std::vector<std::string> found = MatchingFiles(spec, base, context);
    if (found.size() > 1) {
        throw std::runtime_error(
            "could not determined input ini file: more then one file name match pattern '" +
            PatternExpression(spec) + "'");
    }
    return found.front();
}

std::vector<std::string> MatchingFiles(const std::string& spec, const std::string& base,
                                       const DriverContext& context) {
    const PathStyle style = context.style;
    const std::string expression = PatternExpression(spec);
    const std::string directoryText = spec.substr(0, spec.size() - expression.size() - 2);
    const std::string directory =
        IsFullPath(directoryText, style) ? directoryText : CombinePath(base, directoryText, style);

    std::basic_regex<char, IcaseTraits> regex;
    try {
        regex.assign("(" + expression + ")",
                     std::regex_constants::ECMAScript | std::regex_constants::icase);
    } catch (const std::regex_error& e) {
        throw std::runtime_error("invalid input ini file regex pattern '" + expression +
                                 "': " + e.what());
    }

    // A folder that cannot be listed has no matching file.
    std::vector<DirectoryEntry> entries;
    context.fileSystem->ListDirectory(directory, entries);
    std::vector<std::string> found;
    for (const DirectoryEntry& entry : entries) {
        if (entry.isDirectory) continue;
        if (std::regex_match(entry.name, regex)) {
            found.push_back(CombinePath(directory, entry.name, style));
        }
    }
    if (found.empty()) {
        throw std::runtime_error(
            "could not determined input ini file: no file name match pattern '" + expression + "'");
    }
    return found;
}

std::string DeriveOutputName(const std::string& inputPath, const std::string& spec,
                             const DriverContext& context) {
    const std::string inputDir = DirectoryPart(inputPath);
    // A name "contains a match" when the whole name matches the expression with anything
    // before and after it; NameRegex matches without recursion whatever the name.
    const std::string pattern = MakeNamePattern(spec);
    std::shared_ptr<const NameRegex> search;
    try {
        search = CompileNamePattern("[\\s\\S]*(?:" + pattern + ")[\\s\\S]*");
    } catch (const std::regex_error& e) {
        throw std::runtime_error("invalid output file pattern '" + spec + "': " + e.what());
    }

    const std::string own = ToLower1251(OwnFileName(context.programPath, context.style));
    std::vector<DirectoryEntry> entries;
    context.fileSystem->ListDirectory(context.FromProgramDirectory(inputDir), entries);
    std::string chosen = spec;
    for (const DirectoryEntry& entry : entries) {
        if (entry.name.empty() || entry.name[0] == '.') continue;
        if (ToLower1251(entry.name) == own) continue;
        if (NameMatches(*search, entry.name)) {
            chosen = entry.name;
            break;
        }
    }
    const std::size_t dot = chosen.rfind('.');
    if (dot != std::string::npos) chosen.resize(dot);
    if (!chosen.empty()) chosen += ".ini";
    return inputDir + PreferredSeparator(context.style) + chosen;
}

std::optional<std::string> RelativeDir(const std::string& base, const std::string& dir,
                                       PathStyle style) {
    std::optional<std::string> relative = RelativePath(base, dir, style);
    if (!relative || relative->compare(0, 2, "..") == 0) return std::nullopt;
    return relative;
}

std::string BackupFolderName(const LocalTime& time, PathStyle style) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d_conv", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return std::string("old_version") + PreferredSeparator(style) + stamp;
}

void CheckJobPaths(const std::vector<ConversionJob>& jobs, PathStyle style) {
    // The jobs that write, and those that read, each path, in job order. The error is the one
    // the first conflicting pair (i, j), i < j, in the order of i and then j, gives.
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::unordered_map<std::string_view, std::vector<std::size_t>> writers;
    std::unordered_map<std::string_view, std::vector<std::size_t>> readers;
    inputs.reserve(jobs.size());
    outputs.reserve(jobs.size());
    for (const ConversionJob& job : jobs) {
        inputs.push_back(PathKey(job.inputPath, style));
        outputs.push_back(PathKey(job.outputPath, style));
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        writers[outputs[i]].push_back(i);
        readers[inputs[i]].push_back(i);
    }
    // The first job after `i` in the list of `key`, or jobs.size().
    const auto firstAfter = [&](const auto& lists, const std::string& key, std::size_t i) {
        const auto found = lists.find(key);
        if (found == lists.end()) return jobs.size();
        const std::vector<std::size_t>& list = found->second;
        const auto next = std::upper_bound(list.begin(), list.end(), i);
        return next == list.end() ? jobs.size() : *next;
    };
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::size_t j =
            std::min({firstAfter(writers, outputs[i], i), firstAfter(readers, outputs[i], i),
                      firstAfter(writers, inputs[i], i)});
        if (j == jobs.size()) continue;
        const ConversionJob& a = jobs[i];
        const ConversionJob& b = jobs[j];
        if (outputs[i] == outputs[j]) {
            throw std::runtime_error("output file '" + b.outputPath +
                                     "' is written by more than one job");
        }
        if (inputs[i] == inputs[j]) {
            // One of the two converts the shared input in place.
            throw std::runtime_error("input ini file '" + b.inputPath +
                                     "' is converted by more than one job");
        }
        if (outputs[i] == inputs[j]) {
            throw std::runtime_error("output file '" + a.outputPath +
                                     "' is the input ini file of a later job");
        }
        throw std::runtime_error("output file '" + b.outputPath +
                                 "' is the input ini file of an earlier job");
    }
}

}  // namespace morvane
