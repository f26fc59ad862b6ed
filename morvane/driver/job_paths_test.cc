/*
 * Exercises job path resolution against a fake file system, so the Windows path rules can be
 * tested on any machine and no real folder is read. The fixture fixes the current directory,
 * program path and start time, which makes each expected path and backup stamp a constant. Tests
 * build small job lists, run them through the resolver and compare the filled paths or the text of
 * the thrown error. The last two tests give the conflict check ready-made paths, first from a
 * table and then from generated lists compared with a plain pair-by-pair model.
 */
#include "morvane/driver/job_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "morvane/actions/section_action.h"
#include "morvane/driver/fake_file_system.h"
#include "morvane/platform/path.h"

namespace morvane {

namespace {

// Windows paths on any machine: the fake file system knows only what a test gives it.
class JobPathsTest : public ::testing::Test {
protected:
    // The current directory and the program's folder differ on purpose, so a path built on the
    // wrong one shows up in the comparison. The start time yields the stamp 20260102030405 that
    // the backup paths below expect. The context keeps a pointer to the fixture's own file system,
    // and googletest makes a new fixture for each test, so listings set in one test do not reach
    // another.
    JobPathsTest() {
        context_.style = PathStyle::kWindows;
        context_.currentDirectory = "C:\\cwd";
        context_.programPath = "C:\\prog\\Morvane.exe";
        context_.startTime = {2026, 1, 2, 3, 4, 5, 0};
        context_.fileSystem = &fs_;
    }

    // A job as the scheme loader makes it; `withAction` gives it one section action.
    static ConversionJob Job(const char* file, const char* output = nullptr,
                             bool withAction = true) {
        ConversionJob job;
        // A null argument leaves the field unset, which is not the same as an empty string: the
        // error cases depend on a job that has no file at all.
        if (file != nullptr) job.file = file;
        if (output != nullptr) job.outputFile = output;
        // A job with neither file nor action is what the resolver takes for a wrapper and drops,
        // so tests pass false here to build one.
        if (withAction) job.actions.AddAction(std::make_unique<SectionRemoveAction>("S", false));
        return job;
    }

    // Takes the list by value, so the caller's jobs stay as they were and the changed copy comes
    // back for inspection.
    std::vector<ConversionJob> Resolve(std::vector<ConversionJob> jobs,
                                       const CommandLineOptions& options = {}) {
        ResolveJobPaths(options, jobs, context_);
        return jobs;
    }

    // Catches only std::runtime_error; an exception of another type escapes and fails the test.
    std::string ResolveError(std::vector<ConversionJob> jobs, const CommandLineOptions& options) {
        try {
            ResolveJobPaths(options, jobs, context_);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        // This marker equals none of the expected messages, so a call that wrongly succeeds fails
        // the comparison with a readable text.
        return "(no error)";
    }

    FakeFileSystem fs_;
    DriverContext context_;
};

// Jobs are moved in one at a time because a braced initializer list would copy its elements.
std::vector<ConversionJob> List(ConversionJob a) {
    std::vector<ConversionJob> jobs;
    jobs.push_back(std::move(a));
    return jobs;
}
std::vector<ConversionJob> List(ConversionJob a, ConversionJob b) {
    std::vector<ConversionJob> jobs = List(std::move(a));
    jobs.push_back(std::move(b));
    return jobs;
}

TEST_F(JobPathsTest, WithoutFdirRelativeFilesLiveInTheProgramDirectory) {
    const auto jobs = Resolve(List(Job("conf.ini"), Job("C:\\x\\a.ini")));
    EXPECT_EQ(jobs[0].inputPath, "C:\\prog\\conf.ini");  // not the current directory
    EXPECT_EQ(jobs[0].outputPath, "C:\\prog\\conf.ini");
    // Without -fdir the backup folder stands beside each input, so the two jobs of this test get
    // separate old_version folders.
    EXPECT_EQ(jobs[0].backupPath, "C:\\prog\\old_version\\20260102030405_conv\\conf.ini");
    EXPECT_EQ(jobs[1].inputPath, "C:\\x\\a.ini");
    EXPECT_EQ(jobs[1].backupPath, "C:\\x\\old_version\\20260102030405_conv\\a.ini");
}

TEST_F(JobPathsTest, WithFdirBackupsMirrorThePlaceBelowTheBase) {
    CommandLineOptions options;
    options.baseDirectory = "D:\\base";
    const auto jobs = Resolve(List(Job("sub\\a.ini"), Job("E:\\elsewhere\\b.ini")), options);
    EXPECT_EQ(jobs[0].inputPath, "D:\\base\\sub\\a.ini");
    EXPECT_EQ(jobs[0].backupPath, "D:\\base\\old_version\\20260102030405_conv\\sub\\a.ini");
    // This input lies outside the base and has no relative folder to mirror, so its backup is
    // expected directly in the stamped folder under the file name alone.
    EXPECT_EQ(jobs[1].backupPath, "D:\\base\\old_version\\20260102030405_conv\\b.ini");

    // A relative -fdir is taken under the current directory.
    options.baseDirectory = "..\\data";
    const auto relative = Resolve(List(Job("a.ini")), options);
    // "..\data" under "C:\cwd" goes up one level and gives "C:\data"; the program's folder plays
    // no part once -fdir is given.
    EXPECT_EQ(relative[0].inputPath, "C:\\data\\a.ini");
    EXPECT_EQ(relative[0].backupPath, "C:\\data\\old_version\\20260102030405_conv\\a.ini");
}

TEST_F(JobPathsTest, OutputSpecifications) {
    // For the second job "b.cfg" does not fit "new_*.cfg", while "new_b.cfg" does; its extension
    // is then replaced, giving "new_b.ini" in the input's folder.
    fs_.SetListing("C:\\prog\\in", {"b.cfg", "new_b.cfg"});
    auto jobs = List(Job("a.ini", "out\\*.ini"), Job("in\\b.cfg", "new_*.cfg"));
    jobs.push_back(Job("c.ini", "D:\\out\\c.ini"));
    jobs.push_back(Job("d.ini", "out\\d.ini"));
    jobs = Resolve(std::move(jobs));
    EXPECT_EQ(jobs[0].outputPath, "C:\\prog\\out\\*.ini");     // the first job: "*" kept
    EXPECT_EQ(jobs[1].outputPath, "C:\\prog\\in\\new_b.ini");  // derived from the listing
    EXPECT_EQ(jobs[2].outputPath, "D:\\out\\c.ini");
    EXPECT_EQ(jobs[3].outputPath, "C:\\prog\\out\\d.ini");
}

TEST_F(JobPathsTest, CommandLineFileAndOutputForTheFirstJob) {
    CommandLineOptions options;
    options.inputSpec = "a.ini";
    options.outputSpec = "o.ini";
    // -f gives the wrapping Convert its file; it then runs with no actions; -o applies to it.
    auto jobs = Resolve(List(Job(nullptr, nullptr, false), Job("b.ini")), options);
    // The wrapper stays in the list because -f gave it a file, so both jobs remain.
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].inputPath, "C:\\prog\\a.ini");
    EXPECT_EQ(jobs[0].outputPath, "C:\\prog\\o.ini");
    EXPECT_EQ(jobs[1].outputPath, "C:\\prog\\b.ini");

    // Without -f the wrapper is dropped, and -o applies to no job.
    options.inputSpec.reset();
    jobs = Resolve(List(Job(nullptr, nullptr, false), Job("b.ini")), options);
    // outputSpec is still set from above, yet the remaining job keeps its own file as output: -o
    // does not pass on to the job that follows a dropped wrapper.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].outputPath, "C:\\prog\\b.ini");

    // -f replaces the scheme's file of the first job.
    options.inputSpec = "x.ini";
    jobs = Resolve(List(Job("a.ini", "keep.ini")), options);
    EXPECT_EQ(jobs[0].inputPath, "C:\\prog\\x.ini");
    // The command line wins over the scheme for both paths: "keep.ini" gives way to "o.ini" just
    // as "a.ini" gives way to "x.ini".
    EXPECT_EQ(jobs[0].outputPath, "C:\\prog\\o.ini");
}

TEST_F(JobPathsTest, JobListErrors) {
    const CommandLineOptions none;
    EXPECT_EQ(ResolveError({}, none), "nothing to convert");
    // Dropping the wrapper empties the list, so this ends in the same message as a list that was
    // empty from the start.
    EXPECT_EQ(ResolveError(List(Job(nullptr, nullptr, false)), none), "nothing to convert");
    // Having an action, this job is no wrapper and is kept, so the missing file itself is the
    // error. The same lack in a later job gives the different message checked next.
    EXPECT_EQ(ResolveError(List(Job(nullptr, "o.ini", true)), none),
              "input ini file not specified");
    EXPECT_EQ(ResolveError(List(Job("a.ini"), Job(nullptr)), none),
              "COptional::Value() uninitialized value");
}

TEST_F(JobPathsTest, InputPatternSelectsTheOneMatchingFile) {
    // A trailing "/" marks a folder in the fake listing. "settings_dir.ini" would fit the
    // expression by name but must be passed over as a folder, and "settings_x.txt" fails on its
    // ending, which leaves one match.
    fs_.SetListing("C:\\data", {".", "..", "settings_dir.ini/", "other.ini", "Settings_Main.INI",
                                "settings_x.txt"});
    EXPECT_EQ(ResolveInput("C:\\data/settings_.*\\.ini/", "C:\\base", context_),
              "C:\\data\\Settings_Main.INI");
    // The directory is relative to the base; it may be empty (the base itself).
    fs_.SetListing("C:\\base\\data", {"a.ini"});
    EXPECT_EQ(ResolveInput("data/A\\.INI/", "C:\\base", context_), "C:\\base\\data\\a.ini");
    fs_.SetListing("C:\\base", {"b.ini"});
    EXPECT_EQ(ResolveInput("/b\\.ini/", "C:\\base", context_), "C:\\base\\b.ini");
    // Case folding knows Cyrillic: "нас.ini" matches "НАС\.ini".
    fs_.SetListing("C:\\ru", {"\xED\xE0\xF1.ini"});
    // The upper and lower case letters here are single bytes that differ by 0x20 (CD and ED, C0
    // and E0, D1 and F1), so folding limited to ASCII would find no match.
    EXPECT_EQ(ResolveInput("C:\\ru/\xCD\xC0\xD1\\.ini/", "C:\\base", context_),
              "C:\\ru\\\xED\xE0\xF1.ini");
}

TEST_F(JobPathsTest, InputPatternErrors) {
    // Both names fit "settings_.*" only because letter case is ignored, which is what makes the
    // "more then one" case below ambiguous.
    fs_.SetListing("C:\\data", {"settings_1.ini", "SETTINGS_2.ini"});
    // "a/" and "abc/" have no second slash to part a directory from an expression, and "//" has an
    // empty expression. All three are syntax errors, raised without any need of a listing.
    struct Case {
        const char* spec;
        const char* message;
    } cases[] = {
        {"a/", "invalid syntax for input ini file name as regex pattern"},
        {"//", "invalid syntax for input ini file name as regex pattern"},
        {"abc/", "invalid syntax for input ini file name as regex pattern"},
        {"C:\\data/settings_.*/",
         "could not determined input ini file: more then one file name match pattern "
         "'settings_.*'"},
        {"C:\\data/settings_3\\.ini/",
         "could not determined input ini file: no file name match pattern 'settings_3\\.ini'"},
        // A folder that cannot be listed has no matching file.
        {"C:\\missing/.*/", "could not determined input ini file: no file name match pattern '.*'"},
        {"C:\\data/a(b/", "invalid input ini file regex pattern 'a(b': "},
    };
    for (const Case& c : cases) {
        std::string error = "(no error)";
        try {
            ResolveInput(c.spec, "C:\\base", context_);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // Only the beginning is compared, because the message for "a(b" goes on with the regular
        // expression library's own reason, whose wording differs between implementations.
        EXPECT_EQ(error.substr(0, std::strlen(c.message)), c.message) << c.spec;
        EXPECT_GE(error.size(), std::strlen(c.message)) << c.spec;
    }
}

TEST_F(JobPathsTest, FilesPatternRepeatsTheFirstJobForEveryMatchingFile) {
    // Two entries fit ".*\.ini": "a.ini" and, with case ignored, "B.INI". The text file fails on
    // its ending and "sub.ini/" is a folder, so the first job becomes two and, with "last.ini",
    // three jobs result.
    fs_.SetListing("C:\\base\\hosts", {"a.ini", "B.INI", "notes.txt", "sub.ini/"});
    CommandLineOptions options;
    options.baseDirectory = "C:\\base";
    options.filesSpec = "hosts/.*\\.ini/";
    const auto jobs = Resolve(List(Job("ignored.ini"), Job("last.ini")), options);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].inputPath, "C:\\base\\hosts\\a.ini");
    EXPECT_EQ(jobs[0].outputPath, "C:\\base\\hosts\\a.ini");
    EXPECT_EQ(jobs[1].inputPath, "C:\\base\\hosts\\B.INI");
    EXPECT_EQ(jobs[1].outputPath, "C:\\base\\hosts\\B.INI");
    EXPECT_EQ(jobs[1].backupPath, "C:\\base\\old_version\\20260102030405_conv\\hosts\\B.INI");
    EXPECT_EQ(jobs[1].actions.Actions(), jobs[0].actions.Actions());
    // Rules out the comparison above passing merely because both action lists are empty.
    EXPECT_FALSE(jobs[1].actions.Empty());
    EXPECT_EQ(jobs[2].inputPath, "C:\\base\\last.ini");
    // A first element that only wraps others is passed over: the files go to the first job
    // that converts.
    const auto wrapped = Resolve(List(Job(nullptr, nullptr, false), Job("x.ini")), options);
    // The wrapper is dropped before the repetition, so "x.ini" becomes two jobs. Repeating the
    // wrapper instead would give three jobs, the first of them without actions.
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[1].inputPath, "C:\\base\\hosts\\B.INI");
    EXPECT_FALSE(wrapped[0].actions.Empty());

    // The second entry lacks the trailing "/" that marks the pattern form. In the last two the
    // pattern itself is valid, so the refusal comes from combining the options.
    const struct {
        const char* files;
        const char* input;
        const char* output;
        const char* message;
    } errors[] = {
        {"hosts/none\\.ini/", nullptr, nullptr,
         "could not determined input ini file: no file name match pattern 'none\\.ini'"},
        {"hosts/a\\.ini", nullptr, nullptr,
         "invalid syntax for input ini file name as regex pattern"},
        {"hosts/.*/", "a.ini", nullptr, "'-files' option cannot be used with '-f'"},
        {"hosts/.*/", nullptr, "o.ini", "'-files' option cannot be used with '-o'"},
    };
    for (const auto& e : errors) {
        CommandLineOptions bad;
        bad.baseDirectory = "C:\\base";
        bad.filesSpec = e.files;
        if (e.input != nullptr) bad.inputSpec = e.input;
        if (e.output != nullptr) bad.outputSpec = e.output;
        EXPECT_EQ(ResolveError(List(Job("x.ini")), bad), e.message) << e.files;
    }
    // An output file given by the scheme would be written by every job: refused.
    auto shared = Resolve(List(Job("x.ini", "out.ini")), options);
    // Resolving succeeds although both repeated jobs keep "out.ini" as output; the clash is found
    // only by the separate check, which has to run after the paths are filled.
    EXPECT_THROW(CheckJobPaths(shared, PathStyle::kWindows), std::runtime_error);
}

TEST_F(JobPathsTest, DerivedOutputNames) {
    // Hidden entries and the program itself are passed over; folders are candidates.
    fs_.SetListing("C:\\in", {".e_hidden", "Morvane.exe", "dir_e/", "z.e"});
    // "Morvane.exe" contains an "e" and comes before the folder in the listing, but it is the name
    // in programPath; ".e_hidden" is out for its leading dot.
    EXPECT_EQ(DeriveOutputName("C:\\in\\a.ini", "*e", context_), "C:\\in\\dir_e.ini");
    // The first match in listing order; the extension is replaced.
    fs_.SetListing("C:\\in", {"A.cfg", "new_2.cfg", "NEW_1.cfg"});
    // The listing's order decides, not the alphabet: "new_2.cfg" stands before "NEW_1.cfg", which
    // would fit as well.
    EXPECT_EQ(DeriveOutputName("C:\\in\\a.ini", "new_*.cfg", context_), "C:\\in\\new_2.ini");
    // Nothing matches: the output pattern itself, its extension replaced, "*" and all.
    EXPECT_EQ(DeriveOutputName("C:\\in\\a.ini", "x*.cfg", context_), "C:\\in\\x*.ini");
    // A relative input folder is listed under the program directory.
    DeriveOutputName("in\\a.ini", "x*", context_);
    // The result is of no interest here; the fake records each folder it is asked to list, and the
    // last one must be the relative folder joined to the program's.
    EXPECT_EQ(fs_.listed.back(), "C:\\prog\\in");

    std::string error;
    try {
        // The "(" reaches the regular expression as an unclosed group, so compiling it fails.
        DeriveOutputName("C:\\in\\a.ini", "new(*", context_);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    // rfind with start position 0 can match only at the very beginning, which makes it a prefix
    // test that leaves the library's reason open.
    EXPECT_EQ(error.rfind("invalid output file pattern 'new(*': ", 0), 0u) << error;
}

TEST_F(JobPathsTest, OwnProgramNameOnPosix) {
    // Style and program path are changed together, since the style decides how the program's own
    // name is split from its path.
    context_.style = PathStyle::kPosix;
    context_.programPath = "/opt/bin/morvane";
    fs_.SetListing("/in", {"morvane", "morvane.exe"});
    EXPECT_EQ(DeriveOutputName("/in/a.ini", "morv*", context_), "/in/morvane.ini");
}

TEST(BackupFolderNameTest, FourteenDigits) {
    // Single-digit parts are padded: 9, 5 and 7 become 090507. The last field, 123, leaves no
    // trace in the name.
    EXPECT_EQ(BackupFolderName({2026, 12, 14, 9, 5, 7, 123}, PathStyle::kWindows),
              "old_version\\20261214090507_conv");
    EXPECT_EQ(BackupFolderName({2026, 1, 2, 0, 0, 0, 0}, PathStyle::kPosix),
              "old_version/20260102000000_conv");
}

TEST(RelativeDirTest, OnlyAtOrBelowTheBase) {
    EXPECT_EQ(RelativeDir("D:\\base", "D:\\base\\sub", PathStyle::kWindows), ".\\sub");
    EXPECT_EQ(RelativeDir("D:\\base", "D:\\base", PathStyle::kWindows), ".");
    EXPECT_EQ(RelativeDir("D:\\base", "D:\\other", PathStyle::kWindows), std::nullopt);
    // The folder name is the same but the drive differs, so there is no relative way down from the
    // base.
    EXPECT_EQ(RelativeDir("D:\\base", "E:\\base", PathStyle::kWindows), std::nullopt);
}

TEST(CheckJobPathsTest, RefusesRunsThatWouldLoseData) {
    struct Paths {
        const char* input;
        const char* output;
    };
    // In each case `a` is the earlier job and `b` the later one; swapping them turns "a later job"
    // into "an earlier job". Paths are compared after resolving ".." and ignoring case, so
    // "c:\X\..\A.INI" is the same file as "C:\a.ini", while the message quotes the path as the job
    // spells it.
    struct Case {
        Paths a, b;
        const char* message;  // empty: accepted
    } cases[] = {
        {{"C:\\a.ini", "C:\\a.ini"}, {"C:\\b.ini", "C:\\b.ini"}, ""},
        // One input, different outputs: accepted.
        {{"C:\\a.ini", "C:\\x.ini"}, {"c:\\X\\..\\A.INI", "C:\\y.ini"}, ""},
        // One input converted in place by one job and read by the other.
        {{"C:\\a.ini", "C:\\a.ini"},
         {"c:\\X\\..\\A.INI", "C:\\c.ini"},
         "input ini file 'c:\\X\\..\\A.INI' is converted by more than one job"},
        {{"C:\\a.ini", "C:\\c.ini"},
         {"C:\\A.ini", "C:\\a.ini"},
         "input ini file 'C:\\A.ini' is converted by more than one job"},
        {{"C:\\a.ini", "C:\\out.ini"},
         {"C:\\b.ini", "c:\\OUT.ini"},
         "output file 'c:\\OUT.ini' is written by more than one job"},
        {{"C:\\a.ini", "C:\\b.ini"},
         {"C:\\b.ini", "C:\\c.ini"},
         "output file 'C:\\b.ini' is the input ini file of a later job"},
        {{"C:\\b.ini", "C:\\c.ini"},
         {"C:\\a.ini", "C:\\b.ini"},
         "output file 'C:\\b.ini' is the input ini file of an earlier job"},
    };
    for (const Case& c : cases) {
        // The resolved paths are set directly, so the check is tested without the resolver.
        std::vector<ConversionJob> jobs(2);
        for (int i = 0; i < 2; ++i) {
            const Paths& p = i == 0 ? c.a : c.b;
            jobs[i].inputPath = p.input;
            jobs[i].outputPath = p.output;
        }
        std::string error;
        try {
            CheckJobPaths(jobs, PathStyle::kWindows);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // An accepted list leaves `error` empty, which is how the cases with an empty message
        // pass.
        EXPECT_EQ(error, c.message) << c.a.input << " " << c.b.input;
    }
}

// Long lists give the error of the first conflicting pair, in the order of the first job and
// then the second, as comparing every pair would.
TEST(CheckJobPathsTest, LongListsReportTheFirstConflictingPair) {
    // Eight spellings of only six files: the first two name one file and so do the next two. This
    // makes conflicts frequent and some of them visible only to a comparison that follows the path
    // rules.
    const char* const paths[] = {"C:\\a.ini", "c:\\A.INI", "C:\\b.ini", "C:\\x\\..\\b.ini",
                                 "C:\\c.ini", "C:\\d.ini", "C:\\e.ini", "C:\\f.ini"};
    // The reference model: it walks the pairs in order and returns the kind of the first conflict,
    // a space and the path to be quoted, or an empty string when the list is acceptable.
    const auto pairwise = [](const std::vector<ConversionJob>& jobs) -> std::string {
        const auto same = [](const std::string& x, const std::string& y) {
            return morvane::SamePath(x, y, PathStyle::kWindows);
        };
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            for (std::size_t j = i + 1; j < jobs.size(); ++j) {
                const ConversionJob& a = jobs[i];
                const ConversionJob& b = jobs[j];
                // Tested first because it takes precedence: two jobs converting "C:\a.ini" in
                // place also share their input, but are reported as a double write.
                if (same(a.outputPath, b.outputPath)) return "output " + b.outputPath;
                const bool aWritesB = same(a.outputPath, b.inputPath);
                if (!aWritesB && !same(b.outputPath, a.inputPath)) continue;
                // Reached only when one job writes what the other reads. If they also share that
                // input, the "input" wording replaces "later" or "earlier".
                if (same(a.inputPath, b.inputPath)) return "input " + b.inputPath;
                // When two jobs write each other's input, both directions hold and "later" wins.
                return aWritesB ? "later " + a.outputPath : "earlier " + b.outputPath;
            }
        }
        return "";
    };
    // A fixed start value makes the lists identical from run to run, so a failing round can be
    // reproduced.
    unsigned seed = 12345;
    const auto next = [&seed](unsigned n) {
        // Unsigned arithmetic wraps on overflow by definition, which the generator relies on.
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after few steps, the lowest one simply
        // alternating, so they are shifted out before the remainder is taken. The result lies in 0
        // to n - 1.
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 400; ++round) {
        // next(6) gives 0 to 5, so a list has two to seven jobs; at least two are needed to form a
        // pair.
        std::vector<ConversionJob> jobs(2 + next(6));
        for (ConversionJob& job : jobs) {
            job.inputPath = paths[next(8)];
            // About half of the jobs convert in place; the others draw an output that may belong
            // to another job.
            job.outputPath = next(2) == 0 ? job.inputPath : paths[next(8)];
        }
        std::string error;
        try {
            CheckJobPaths(jobs, PathStyle::kWindows);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        const std::string expected = pairwise(jobs);
        if (expected.empty()) {
            EXPECT_EQ(error, "");
            // No conflict is expected in this round, and the model's empty string has no kind or
            // path to take apart below.
            continue;
        }
        const std::string path = expected.substr(expected.find(' ') + 1);
        // The quotes and the exact spelling matter: "C:\a.ini" and "c:\A.INI" are one file, so the
        // spelling shows which job's path was reported and thus whether the first pair was found.
        EXPECT_NE(error.find("'" + path + "'"), std::string::npos) << error << " / " << expected;
        const std::string kind = expected.substr(0, expected.find(' '));
        // None of these fragments occurs in another kind's message, so finding one identifies the
        // kind of conflict without repeating the whole text.
        const char* const words = kind == "output"  ? "written by more than one job"
                                  : kind == "input" ? "converted by more than one job"
                                  : kind == "later" ? "of a later job"
                                                    : "of an earlier job";
        EXPECT_NE(error.find(words), std::string::npos) << error << " / " << expected;
    }
}

}  // namespace

}  // namespace morvane
