// Whole runs of the converter, compared byte for byte with golden files.
//
// Every folder under golden/ is one case:
//   case.txt      "arg: <word>" lines (the command line, in order; "{dir}" stands for the
//                 case's run folder), and optionally "cwd: <folder>" and "program: <folder>",
//                 the current directory and the program's folder relative to the run folder
//                 (both "." by default)
//   input/        the files the run starts with
//   expected/     every file after the run
//   console.txt   what the run printed, as code page 1251 bytes (as with LC_ALL=C)
// The case's files are copied to a fresh run folder and the converter runs in-process, with
// the local time as the program would use it. Before comparing, the run folder's path becomes
// "{dir}", the backup folder's fourteen digits become "YYYYMMDDhhmmss" (in paths and text), the
// conversion stamp's numbers become "DATE/TIME", and on Windows "\" becomes "/" in the paths
// of the console text, so one set of golden files serves both systems. The exit code must match the
// "ERROR:" number at the end of the console text.
//
// MORVANE_GOLDEN_UPDATE=1 rewrites console.txt and expected/ from the actual run; review the
// changes before committing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/driver/converter.h"
#include "morvane/driver/driver_context.h"
#include "morvane/platform/console.h"
#include "morvane/platform/path.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

// Turns "\" into "/" in the paths below the run folder ("{dir}" up to the quote or bracket
// that ends the path in every message), leaving other backslashes alone.
void ForwardSlashesInPaths(std::string& text) {
    for (std::size_t pos = text.find("{dir}"); pos != std::string::npos;
         pos = text.find("{dir}", pos)) {
        for (; pos < text.size() &&
               std::string_view("'\"]\n").find(text[pos]) == std::string_view::npos;
             ++pos) {
            if (text[pos] == '\\') text[pos] = '/';
        }
    }
}

std::string MaskBackupFolder(const std::string& text) {
    static const std::regex digits("old_version([\\\\/])[0-9]{14}_conv");
    return std::regex_replace(text, digits, "old_version$1YYYYMMDDhhmmss_conv");
}

std::string MaskStamp(const std::string& text) {
    static const std::regex stamp("(The date and time to convert a settings file: )[0-9]+/[0-9]+");
    return std::regex_replace(text, stamp, "$1DATE/TIME");
}

// Every file below `root`: its path relative to `root` with "/" separators, masked, and its
// masked contents.
std::map<std::string, std::string> FileTree(const fs::path& root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::string name = fs::relative(entry.path(), root).generic_string();
        files[MaskBackupFolder(name)] = MaskStamp(ReadFile(entry.path()));
    }
    return files;
}

struct CaseSetup {
    std::vector<std::string> args;
    std::string cwd = ".";
    std::string program = ".";
};

CaseSetup ReadSetup(const fs::path& file, const std::string& runDir) {
    CaseSetup setup;
    std::istringstream lines(ReadFile(file));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon);
        std::string value = line.substr(colon + 2);
        ReplaceAll(value, "{dir}", runDir);
        if (key == "arg") setup.args.push_back(value);
        if (key == "cwd") setup.cwd = value;
        if (key == "program") setup.program = value;
    }
    return setup;
}

std::vector<std::string> CaseNames() {
    std::vector<std::string> names;
    const char* data = std::getenv("TEST_DATA_DIR");
    if (data == nullptr) return names;
    for (const auto& entry : fs::directory_iterator(fs::path(data) / "golden")) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class GoldenTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenTest, RunMatchesGoldenFiles) {
    const char* data = std::getenv("TEST_DATA_DIR");
    ASSERT_NE(data, nullptr) << "TEST_DATA_DIR is not set";
    const fs::path caseDir = fs::path(data) / "golden" / GetParam();
    const fs::path runDir = fs::current_path() / GetParam();
    fs::remove_all(runDir);
    fs::create_directories(runDir);
    if (fs::exists(caseDir / "input")) {
        for (const auto& entry : fs::recursive_directory_iterator(caseDir / "input")) {
            if (!entry.is_regular_file()) continue;
            WriteFile(runDir / fs::relative(entry.path(), caseDir / "input"),
                      ReadFile(entry.path()));
        }
    }
    const std::string runText = runDir.string();
    const CaseSetup setup = ReadSetup(caseDir / "case.txt", runText);

    DriverContext context;
    context.currentDirectory = CombinePath(runText, setup.cwd);
    context.programPath =
        CombinePath(CombinePath(runText, setup.program),
                    kNativePathStyle == PathStyle::kWindows ? "Morvane.exe" : "morvane");
    context.startTime = LocalTimeNow();

    std::vector<const char*> argv{"morvane"};
    for (const std::string& arg : setup.args) argv.push_back(arg.c_str());
    std::string console;
    int exitCode;
    {
        ConsoleCapture capture(ConsoleEncoding::kCp1251);
        exitCode = RunConverter(static_cast<int>(argv.size()), argv.data(), context);
        console = capture.Text();
    }
    ReplaceAll(console, runText, "{dir}");
    if (kNativePathStyle == PathStyle::kWindows) ForwardSlashesInPaths(console);
    console = MaskBackupFolder(console);
    const std::map<std::string, std::string> actual = FileTree(runDir);

    if (const char* update = std::getenv("MORVANE_GOLDEN_UPDATE"); update && *update == '1') {
        WriteFile(caseDir / "console.txt", console);
        fs::remove_all(caseDir / "expected");
        for (const auto& [name, contents] : actual)
            WriteFile(caseDir / "expected" / name, contents);
        GTEST_SKIP() << "golden files rewritten";
    }

    EXPECT_EQ(console, ReadFile(caseDir / "console.txt"));
    const std::string ending = "\nERROR:" + std::to_string(exitCode);
    EXPECT_EQ(console.substr(console.size() - std::min(console.size(), ending.size())), ending);

    const std::map<std::string, std::string> expected = FileTree(caseDir / "expected");
    for (const auto& [name, contents] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            ADD_FAILURE() << "missing file " << name;
        } else {
            EXPECT_EQ(found->second, contents) << "in file " << name;
        }
    }
    for (const auto& [name, contents] : actual) {
        EXPECT_TRUE(expected.count(name)) << "unexpected file " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenTest, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace

}  // namespace morvane
