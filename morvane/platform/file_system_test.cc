/*
 * Exercises the real file system object on files in a scratch folder, and checks the error text
 * and process path functions directly. The fixture empties the folder before each of its tests and
 * removes it afterwards. That folder has one fixed name under the working directory, so two
 * fixture tests must not run at the same time from the same place.
 */
#include "morvane/platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "morvane/platform/path.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// A fresh folder of its own under the test's working directory.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = (fs::current_path() / "file_system_test").string();
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string Path(const std::string& name) const { return CombinePath(root_, name); }
    void Write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next call looks at it.
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string root_;
    FileSystem& system_ = SystemFileSystem();
};

TEST_F(FileSystemTest, KindsAndFolders) {
    Write("a.ini", "x");
    EXPECT_EQ(system_.Kind(Path("a.ini")), PathKind::kFile);
    EXPECT_EQ(system_.Kind(root_), PathKind::kDirectory);
    EXPECT_EQ(system_.Kind(Path("missing")), PathKind::kMissing);

    EXPECT_TRUE(system_.MakeDirectory(Path("sub")));
    EXPECT_EQ(system_.Kind(Path("sub")), PathKind::kDirectory);
    EXPECT_FALSE(system_.MakeDirectory(Path("sub")));             // exists already
    EXPECT_FALSE(system_.MakeDirectory(Path("no/such/parent")));  // parent missing
}

TEST_F(FileSystemTest, ListsFilesAndFolders) {
    Write("b.ini", "");
    Write("a.ini", "");
    fs::create_directories(Path("dir"));
    std::vector<DirectoryEntry> entries;
    ASSERT_TRUE(system_.ListDirectory(root_, entries));
    std::vector<std::string> files, folders;
    for (const DirectoryEntry& e : entries) {
        // The listing may hold these two, and as folders they would spoil the comparison with
        // "dir" alone.
        if (e.name == "." || e.name == "..") continue;
        (e.isDirectory ? folders : files).push_back(e.name);
    }
    // On Windows the order is the system's, so the names are sorted before comparing.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a.ini", "b.ini"}));
    EXPECT_EQ(folders, (std::vector<std::string>{"dir"}));

    EXPECT_FALSE(system_.ListDirectory(Path("missing"), entries));
    // The vector still held the first listing before this call, so the check shows that a failed
    // listing clears it.
    EXPECT_TRUE(entries.empty());
}

TEST_F(FileSystemTest, MoveReplacesTheTarget) {
    Write("a.ini", "new");
    Write("b.ini", "old");
    EXPECT_EQ(system_.Move(Path("a.ini"), Path("b.ini")), std::nullopt);
    // Together with the next check this tells a move from a copy: the old name is gone and the
    // text is at the new one.
    EXPECT_EQ(system_.Kind(Path("a.ini")), PathKind::kMissing);
    EXPECT_EQ(Read("b.ini"), "new");
}

TEST_F(FileSystemTest, FailedMoveReportsTheSystemError) {
    const std::optional<SystemError> error = system_.Move(Path("missing.ini"), Path("b.ini"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, 2u);  // "file not found" is 2 on both systems
    EXPECT_EQ(error->text, SystemErrorText(2));
    EXPECT_EQ(system_.Kind(Path("b.ini")), PathKind::kMissing);

    // A folder that cannot be made because a file stands in its place.
    Write("taken", "x");
    Write("a.ini", "keep");
    const std::optional<SystemError> blocked =
        system_.Move(Path("a.ini"), Path("taken/old_version/a.ini"));
    ASSERT_TRUE(blocked.has_value());
    // The path leads through a plain file, for which the systems have different codes, so any code
    // but 0 will do.
    EXPECT_NE(blocked->code, 0u);
    EXPECT_EQ(Read("a.ini"), "keep");
}

TEST(SystemErrorTextTest, MessageWithHexCode) {
#ifdef _WIN32
    // The wording differs between Windows versions (and Wine): check the form.
    const std::string text = SystemErrorText(5);
    // The suffix " (0x5)" has 6 characters, so a longer text proves there is a message before it,
    // and the substr below cannot start before the beginning.
    ASSERT_GT(text.size(), 6u);
    EXPECT_EQ(text.substr(text.size() - 6), " (0x5)");
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
#else
    // 13 is d in hexadecimal, which also shows that the code is not printed in decimal.
    EXPECT_EQ(SystemErrorText(13), "Permission denied (0xd)");
#endif
}

TEST(ProcessPathsTest, CurrentAndProgramPaths) {
    EXPECT_EQ(CurrentDirectory(), fs::current_path().string());
    const std::string program = ProgramPath();
    EXPECT_TRUE(IsFullPath(program)) << program;
    // Only part of the name is looked for, since the file name ends in ".exe" on Windows.
    EXPECT_NE(FileNamePart(program).find("morvane_platform_files_test"), std::string::npos)
        << program;
}

}  // namespace
}  // namespace morvane
