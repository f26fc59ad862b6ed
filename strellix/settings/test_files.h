// Test helper: small settings files written by the tests themselves.
#ifndef STRELLIX_SETTINGS_TEST_FILES_H_
#define STRELLIX_SETTINGS_TEST_FILES_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace strellix {

// Writes `content` into a new file of the test's working folder and returns its full path
// (the Windows profile functions look for a bare name in the Windows folder). Every call
// makes a file of its own, so no cached copy of an earlier content can answer.
inline std::string WriteTestFile(const std::string& content) {
    static int counter = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." +
                       std::to_string(++counter) + ".ini";
    std::string path = (std::filesystem::current_path() / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
}

}  // namespace strellix

#endif  // STRELLIX_SETTINGS_TEST_FILES_H_
