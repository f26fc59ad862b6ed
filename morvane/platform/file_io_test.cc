/*
 * Runs whole-file reading, atomic replacing and staged multi-file writing against real files, and
 * checks status codes, contents and folder listings. Each test works in an empty folder named
 * after itself, made in SetUp and removed in TearDown, so no files are shared. Inputs are prepared
 * and results read back with plain standard streams, so the functions under test do not judge
 * themselves. The listing after a write is what would reveal a temporary file left behind.
 */
#include "morvane/platform/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace morvane {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the current directory (the test's own run folder).
class FileIoTest : public testing::Test {
protected:
    void SetUp() override {
        // The += joins text without a separator, where / would make a subfolder: the first test
        // gets "file_io_ReadsBytesUnchanged".
        dir_ = fs::path("file_io_") +=
            testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that was killed leaves its folder behind; removing one that does not exist is no
        // error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        // Entries of a folder without write access cannot be deleted on POSIX, so access comes
        // back first in case a test ended before restoring it.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
    static void Put(const std::string& path, const std::string& text) {
        // Binary mode keeps "\r\n" from being translated on Windows. The temporary stream closes
        // at the end of the statement, so the bytes are in the file when the caller goes on.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        // The iterator's order is unspecified, and the tests compare against fixed lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(FileIoTest, ReadsBytesUnchanged) {
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // 0x1A is included since Windows text mode takes it for the end of the file.
    const std::string text("a\r\nb\rc\0d\n\x1A\xFF", 11);
    Put(PathOf("in.ini"), text);
    // Starts non-empty so that text kept from before the call would show.
    std::string got = "old";
    EXPECT_EQ(ReadWholeFile(PathOf("in.ini"), got), FileReadStatus::kOk);
    EXPECT_EQ(got, text);

    Put(PathOf("empty.ini"), "");
    EXPECT_EQ(ReadWholeFile(PathOf("empty.ini"), got), FileReadStatus::kOk);
    EXPECT_EQ(got, "");

    // Larger than any read buffer, so the growth path is used.
    const std::string big(300000, 'x');
    Put(PathOf("big.ini"), big);
    EXPECT_EQ(ReadWholeFile(PathOf("big.ini"), got), FileReadStatus::kOk);
    EXPECT_EQ(got, big);
}

#ifndef _WIN32
// A pipe has no size to read ahead by: its bytes arrive in pieces and the buffer grows.
TEST_F(FileIoTest, ReadsAPipeWhole) {
    const std::string path = PathOf("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const std::string sent(300000, 'p');
    // Opening a pipe blocks until its other end is opened too, and 300000 bytes exceed what a
    // Linux pipe holds by default (64 KiB), so the writer needs a thread of its own.
    std::thread writer([&] {
        std::ofstream out(path, std::ios::binary);
        out << sent;
    });
    std::string got;
    EXPECT_EQ(ReadWholeFile(path, got), FileReadStatus::kOk);
    // The thread uses path and sent by reference, so it must end before they go out of scope.
    writer.join();
    EXPECT_EQ(got, sent);
}
#endif

TEST_F(FileIoTest, MissingFileOrFolderCannotBeOpened) {
    std::string got = "old";
    EXPECT_EQ(ReadWholeFile(PathOf("missing.ini"), got), FileReadStatus::kCannotOpen);
    EXPECT_EQ(got, "");
    // On POSIX open() accepts a folder for reading, so this result takes more than a failed open.
    EXPECT_EQ(ReadWholeFile(dir_.string(), got), FileReadStatus::kCannotOpen);
}

TEST_F(FileIoTest, CreatesAndReplacesLeavingNoTemporaryFile) {
    const std::string target = PathOf("out.ini");
    EXPECT_EQ(WriteFileAtomically(target, "first\r\n"), FileWriteStatus::kOk);
    EXPECT_EQ(Get(target), "first\r\n");
    EXPECT_EQ(WriteFileAtomically(target, "second"), FileWriteStatus::kOk);
    EXPECT_EQ(Get(target), "second");
    EXPECT_EQ(WriteFileAtomically(target, ""), FileWriteStatus::kOk);
    EXPECT_EQ(Get(target), "");
    // Get also gives "" for a file that is missing, so it is this listing that proves the empty
    // file exists.
    EXPECT_EQ(Names(), std::vector<std::string>{"out.ini"});
}

TEST_F(FileIoTest, StagedFilesInSeveralFoldersAreFlushedAndCommitted) {
    fs::create_directory(dir_ / "a");
    fs::create_directory(dir_ / "b");
    Put(PathOf("a/old.ini"), "old");
    const std::vector<std::pair<std::string, std::string> > files = {
        {"a/old.ini", "replaced"}, {"a/new.ini", "new"}, {"b/one.ini", "one"}, {"top.ini", ""}};
    {
        // The block ends the life of staged before the folder is listed, so anything left after
        // its destructor is seen as well.
        StagedWrites staged;
        for (const auto& [name, text] : files) {
            // A lambda cannot capture a structured binding before C++20, hence the plain copy.
            const std::string content = text;
            EXPECT_EQ(staged.Stage(PathOf(name),
                                   [content](const std::function<bool(std::string_view)>& write) {
                                       return write(content);
                                   }),
                      FileWriteStatus::kOk)
                << name;
        }
        EXPECT_EQ(Get(PathOf("a/old.ini")), "old");  // nothing replaced before the commit
        ASSERT_TRUE(staged.Flush());
        // Commit takes the position in the order of the Stage calls: 0 is "a/old.ini", 3 is
        // "top.ini".
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(staged.Commit(i), FileWriteStatus::kOk) << files[i].first;
        }
    }
    for (const auto& [name, text] : files) EXPECT_EQ(Get(PathOf(name)), text) << name;
    std::vector<std::string> left;  // no temporary file anywhere
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        // The generic form has "/" on both platforms, so one expected list serves both.
        left.push_back(entry.path().lexically_relative(dir_).generic_string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a", "a/new.ini", "a/old.ini", "b", "b/one.ini",
                                              "top.ini"}));
}

#ifndef _WIN32
TEST_F(FileIoTest, StagedFlushFailsWhenAFolderIsGone) {
    fs::create_directory(dir_ / "gone");
    StagedWrites staged;
    ASSERT_EQ(
        staged.Stage(PathOf("gone/x.ini"),
                     [](const std::function<bool(std::string_view)>& write) { return write("x"); }),
        FileWriteStatus::kOk);
    // The folder vanishes between Stage and Flush, so success could no longer be reported
    // truthfully.
    fs::remove_all(dir_ / "gone");
    EXPECT_FALSE(staged.Flush());
}
#endif

TEST_F(FileIoTest, UnwritableTargetsCreateNothing) {
    Put(PathOf("plain"), "x");
    fs::create_directory(dir_ / "folder");
    const std::string targets[] = {
        PathOf("missing/out.ini"),  // folder does not exist
        PathOf("plain/out.ini"),    // "folder" is a file
        PathOf("folder"),           // target is a folder
    };
    for (const std::string& target : targets) {
        EXPECT_EQ(WriteFileAtomically(target, "data"), FileWriteStatus::kCannotCreate) << target;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "plain"}));
    // Names does not look into subfolders, so a temporary file made inside the target folder needs
    // this check.
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

TEST_F(FileIoTest, ReadOnlyTargetIsKept) {
    const std::string target = PathOf("locked.ini");
    Put(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#ifndef _WIN32
    if (geteuid() == 0) {
        fs::permissions(target, fs::perms::owner_all);
        GTEST_SKIP() << "root may write read-only files";
    }
#endif
    // A POSIX rename asks for write access to the folder, not to the file it replaces, so a
    // read-only target is not protected by the rename itself.
    EXPECT_EQ(WriteFileAtomically(target, "new"), FileWriteStatus::kCannotCreate);
    EXPECT_EQ(Get(target), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"locked.ini"});
    fs::permissions(target, fs::perms::owner_all);
}

#ifndef _WIN32
TEST_F(FileIoTest, ReadOnlyFolderCreatesNothing) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write into read-only folders";
    // Read and execute still let the folder be listed and searched; only creating entries is
    // refused.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(WriteFileAtomically(PathOf("out.ini"), "data"), FileWriteStatus::kCannotCreate);
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_TRUE(Names().empty());
}

TEST_F(FileIoTest, KeepsPermissionsAndFollowsLinks) {
    const std::string real = PathOf("real.ini");
    Put(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The relative target is resolved from the link's own folder, not from the current directory.
    fs::create_symlink("real.ini", dir_ / "link.ini");
    EXPECT_EQ(WriteFileAtomically(PathOf("link.ini"), "new"), FileWriteStatus::kOk);
    // A rename onto the link's name would have put a plain file in place of the link.
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.ini"));
    EXPECT_EQ(Get(real), "new");
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A write that fails part way (here: over the file size limit) leaves the old file and no
// temporary file behind.
TEST_F(FileIoTest, FailedWriteKeepsTheOldFile) {
    const std::string target = PathOf("out.ini");
    Put(target, "old");
    struct sigaction ignore {
    }, previous{};
    // By default SIGXFSZ ends the process; when it is ignored, the write fails with an error
    // instead.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. Of the 5000
    // bytes, at most the first 1000 fit.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const FileWriteStatus status = WriteFileAtomically(target, std::string(5000, 'x'));
    // Limit and signal are restored before the checks, since the test's own output may go to a
    // file too.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(status, FileWriteStatus::kCannotWrite);
    EXPECT_EQ(Get(target), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.ini"});
}
#endif

}  // namespace
}  // namespace morvane
