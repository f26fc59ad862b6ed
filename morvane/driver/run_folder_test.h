// For tests: whole runs of the converter in a folder of the test's own, below the working
// folder, named after the test and removed when it ends. The run's console text is kept in
// console_.
#ifndef MORVANE_DRIVER_RUN_FOLDER_TEST_H_
#define MORVANE_DRIVER_RUN_FOLDER_TEST_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "morvane/driver/converter.h"
#include "morvane/platform/console.h"
#include "morvane/platform/path.h"

namespace morvane {

class RunFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::current_path() /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        context_ = DriverContext::FromSystem();
        context_.currentDirectory = root_.string();
        context_.programPath = (root_ / "morvane").string();
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((root_ / name).parent_path());
        std::ofstream(root_ / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(root_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Path(const std::string& name) { return morvane::CombinePath(root_.string(), name); }
    // Every entry but folders below `folder` of the run folder, relative to the run folder,
    // with "/", sorted.
    std::vector<std::string> Files(const std::string& folder = ".") {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root_ / folder)) {
            if (!e.is_directory()) {
                files.push_back(std::filesystem::relative(e.path(), root_).generic_string());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // Runs the converter with `args` (the program name is put first).
    int Run(std::vector<const char*> args, bool terminal = false,
            ConsoleEncoding encoding = ConsoleEncoding::kCp1251) {
        args.insert(args.begin(), "morvane");
        ConsoleCapture capture(encoding, terminal);
        const int code = RunConverter(static_cast<int>(args.size()), args.data(), context_);
        console_ = capture.Text();
        return code;
    }

    std::filesystem::path root_;
    DriverContext context_;
    std::string console_;
};

}  // namespace morvane

#endif  // MORVANE_DRIVER_RUN_FOLDER_TEST_H_
