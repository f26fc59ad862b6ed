/*
 * Checks folder creation, moving and numbered backups, mostly against a FakeFileSystem whose
 * `kinds` says what exists and whose `made`, `moves` and `named` record what was done. Errors are
 * planted in the fake to check the exact exception text. One test works on the real disk instead,
 * in a folder of its own under the current directory, because only there do real system errors
 * appear.
 */
#include "morvane/driver/backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "morvane/driver/fake_file_system.h"

namespace morvane {

namespace {

// The context keeps a pointer to `fs`, so the fake has to outlive it; each test declares the fake
// first. The program directory and the current directory differ on purpose, so a relative path
// resolved against the wrong one shows up in the recorded names.
DriverContext FakeContext(FakeFileSystem& fs, PathStyle style) {
    DriverContext context;
    context.style = style;
    context.programPath = style == PathStyle::kWindows ? "C:\\prog\\Morvane.exe" : "/prog/morvane";
    context.currentDirectory = style == PathStyle::kWindows ? "C:\\cwd" : "/cwd";
    context.fileSystem = &fs;
    return context;
}

TEST(EnsureDirectoriesTest, CreatesTheMissingFoldersBelowTheDeepestExistingOne) {
    FakeFileSystem fs;
    fs.kinds["C:"] = PathKind::kDirectory;
    fs.kinds["C:\\x"] = PathKind::kDirectory;
    const DriverContext context = FakeContext(fs, PathStyle::kWindows);
    EnsureDirectories("C:\\x\\old_version\\20260102030405_conv\\sub\\a.ini", context);
    // The order counts as well as the content: a folder can be made only once its parent is there.
    EXPECT_EQ(fs.made, (std::vector<std::string>{"C:\\x\\old_version",
                                                 "C:\\x\\old_version\\20260102030405_conv",
                                                 "C:\\x\\old_version\\20260102030405_conv\\sub"}));

    // Everything exists: nothing is made. A file name alone, or an empty path: nothing.
    fs.made.clear();
    EnsureDirectories("C:\\x\\a.ini", context);
    EnsureDirectories("a.ini", context);
    EnsureDirectories("", context);
    EXPECT_TRUE(fs.made.empty());
}

TEST(EnsureDirectoriesTest, RelativeFoldersGoUnderTheProgramDirectory) {
    FakeFileSystem fs;
    fs.kinds["C:\\prog\\out"] = PathKind::kDirectory;
    const DriverContext context = FakeContext(fs, PathStyle::kWindows);
    // "out" is found as "C:\prog\out", so the check for existing folders resolves relative names
    // in the same way as the creation does.
    EnsureDirectories("out\\new\\a.ini", context);
    EXPECT_EQ(fs.made, (std::vector<std::string>{"C:\\prog\\out\\new"}));
    fs.made.clear();
    // The forward slash counts as a separator in a Windows path too.
    EnsureDirectories("top/a.ini", context);  // nothing exists: from the start
    EXPECT_EQ(fs.made, (std::vector<std::string>{"C:\\prog\\top"}));
}

TEST(RunFoldersTest, EachFolderIsLookedAtOnceInARun) {
    FakeFileSystem fs;
    fs.kinds["/data"] = PathKind::kDirectory;
    const DriverContext context = FakeContext(fs, PathStyle::kPosix);
    RunFolders folders(context);
    folders.EnsureFor("/data/old/a.ini");
    EXPECT_EQ(fs.made, (std::vector<std::string>{"/data/old"}));
    // Taken as there for the rest of the run: the next file there makes nothing, even though
    // the folder is no longer seen; another folder is still made, a name alone makes none.
    fs.made.clear();
    // With the folder gone from the fake, a second look would make it again; an unchanged `made`
    // shows that the remembered entry answered.
    fs.kinds.erase("/data/old");
    folders.EnsureFor("/data/old/b.ini");
    folders.EnsureFor("/data/new/c.ini");
    folders.EnsureFor("d.ini");
    EXPECT_EQ(fs.made, (std::vector<std::string>{"/data/new"}));
}

TEST(EnsureDirectoriesTest, PosixAbsolutePaths) {
    FakeFileSystem fs;
    fs.kinds["/data"] = PathKind::kDirectory;
    const DriverContext context = FakeContext(fs, PathStyle::kPosix);
    EnsureDirectories("/data/a/b/c.ini", context);
    EXPECT_EQ(fs.made, (std::vector<std::string>{"/data/a", "/data/a/b"}));
    fs.made.clear();
    // The separators are at 0 and 4. The one at 0 would give an empty folder name and is skipped,
    // which leaves "/new" alone.
    EnsureDirectories("/new/c.ini", context);  // no folder exists at all
    EXPECT_EQ(fs.made, (std::vector<std::string>{"/new"}));
}

TEST(MoveToBackupTest, ReportsTheSystemError) {
    FakeFileSystem fs;
    const DriverContext context = FakeContext(fs, PathStyle::kWindows);
    MoveToBackup("C:\\a.ini", "C:\\ov\\a.ini", context);
    ASSERT_EQ(fs.moves.size(), 1u);
    EXPECT_EQ(fs.moves[0], std::make_pair(std::string("C:\\a.ini"), std::string("C:\\ov\\a.ini")));

    // From here on the fake's Move reports this error; the call above ran without one and was
    // recorded.
    fs.moveError = SystemError{5, "Access is denied. (0x5)"};
    std::string error;
    try {
        MoveToBackup("C:\\a.ini", "C:\\ov\\a.ini", context);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    EXPECT_EQ(error,
              "Unable to move file [C:\\a.ini] to [C:\\ov\\a.ini].Error is [5][Access is denied. "
              "(0x5)]");
}

TEST(MoveToBackupTest, RealFilesAndFolders) {
    namespace fs = std::filesystem;
    const fs::path root = fs::current_path() / "backup_test";
    // Clears what an earlier, broken-off run may have left, since an existing folder or backup
    // would change the outcome.
    fs::remove_all(root);
    fs::create_directories(root);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is moved.
    std::ofstream(root / "a.ini") << "original";
    DriverContext context = DriverContext::FromSystem();

    const std::string input = (root / "a.ini").string();
    const std::string backup =
        CombinePath(root.string(), "old_version/20260102030405_conv/sub/a.ini");
    EnsureDirectories(backup, context);
    EXPECT_TRUE(fs::is_directory(DirectoryPart(backup)));
    MoveToBackup(input, backup, context);
    EXPECT_FALSE(fs::exists(input));
    {
        // The inner block closes the stream before the folder is removed at the end; Windows does
        // not ordinarily delete a file that is open.
        std::ifstream in(backup);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "original");
    }

    // A file where a folder should be: the move fails with the system's code and text.
    std::ofstream(root / "b.ini") << "kept";
    std::ofstream(root / "blocked") << "a file";
    const std::string target = CombinePath(root.string(), "blocked/b.ini");
    // Must return quietly although "blocked" is a file and no folder can be made there; the error
    // is expected from the move below.
    EnsureDirectories(target, context);
    std::string error;
    try {
        MoveToBackup((root / "b.ini").string(), target, context);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    // Only the fixed part is compared, because the code and the text after it depend on the
    // system. The " (0x" looked for below is the part of the system text expected everywhere.
    const std::string prefix =
        "Unable to move file [" + (root / "b.ini").string() + "] to [" + target + "].Error is [";
    EXPECT_EQ(error.substr(0, prefix.size()), prefix) << error;
    EXPECT_NE(error.find(" (0x"), std::string::npos) << error;
    EXPECT_TRUE(fs::exists(root / "b.ini"));
    fs::remove_all(root);
}

TEST(KeepBackupTest, NeverReplacesAnExistingBackup) {
    EXPECT_EQ(NumberedBackupName("C:\\ov\\a.ini", 1), "C:\\ov\\a.1.ini");
    EXPECT_EQ(NumberedBackupName("/ov/conf", 2), "/ov/conf.2");
    // Two traps in one name: the dot in the folder "/o.v" and the leading dot of ".hidden".
    // Neither starts an extension, so the number is appended.
    EXPECT_EQ(NumberedBackupName("/o.v/.hidden", 3), "/o.v/.hidden.3");
    EXPECT_EQ(NumberedBackupName("/ov/a.b.ini", 12), "/ov/a.b.12.ini");

    FakeFileSystem fs;
    const DriverContext context = FakeContext(fs, PathStyle::kPosix);
    EXPECT_EQ(KeepBackup("/a.ini", "/ov/a.ini", context), "/ov/a.ini");
    fs.kinds["/ov/a.1.ini"] = PathKind::kFile;  // taken by something else meanwhile
    // "/ov/a.ini" is taken by the first call and "/ov/a.1.ini" by the line above, so the third try
    // succeeds. `named` then lists the two successful names and not the refused tries.
    EXPECT_EQ(KeepBackup("/a.ini", "/ov/a.ini", context), "/ov/a.2.ini");
    EXPECT_EQ(fs.named, (std::vector<std::pair<std::string, std::string>>{
                            {"/a.ini", "/ov/a.ini"}, {"/a.ini", "/ov/a.2.ini"}}));
    // No move took place, which is how the input file stays where it is.
    EXPECT_TRUE(fs.moves.empty());

    // A failure other than a taken name ends the search at once, so the message holds the plain
    // name without a number.
    fs.addNameError = SystemError{13, "Permission denied (0xd)"};
    std::string error;
    try {
        KeepBackup("/b.ini", "/ov/b.ini", context);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    EXPECT_EQ(error,
              "Unable to move file [/b.ini] to [/ov/b.ini].Error is [13][Permission denied (0xd)]");
}

}  // namespace

}  // namespace morvane
