// The locks between programs on one file, and the profile writer that takes them: programs
// (this test program started again as children) and holders in one process.
#include "strellix/platform/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "strellix/platform/file_replace.h"
#include "strellix/platform/profile.h"
#include "strellix/platform/program_path.h"

namespace strellix::platform {
namespace {

// Files shared by the parent test and its children, in the test's working folder.
constexpr char kSharedFile[] = "shared.ini";
constexpr char kOwnedFile[] = "owned.ini";
constexpr int kKeysPerWriter = 80;
// The children say they are ready and wait for the parent's word, so that all write at once.
constexpr char kReadyPrefix[] = "ready.";
constexpr char kGoFile[] = "go";

// `prefix` followed by `n` (appended, not concatenated: GCC 12 sees a false overlap in
// "literal" + std::to_string(n) at -O3).
std::string Numbered(std::string prefix, int n) {
    prefix += std::to_string(n);
    return prefix;
}

std::string Here(const char* name) { return (std::filesystem::current_path() / name).string(); }

int ProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(::getpid());
#endif
}

// Runs the disabled test `name` of this program in a child process; true when it passed.
bool RunChild(const std::string& name) {
    std::string command;
#ifdef _WIN32
    command += '"';  // cmd.exe drops an outer pair of quotes
#endif
    command += '"';
    command += ProgramPath();
    command += "\" --gtest_also_run_disabled_tests --gtest_filter=FileLockChild.";
    command += name;
#ifdef _WIN32
    command += '"';
    return std::system(command.c_str()) == 0;
#else
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string Value(const std::string& path, const std::string& key) {
    char value[64];
    GetPrivateProfileStringA("GENERAL", key.c_str(), "<missing>", value, sizeof value,
                             path.c_str());
    return value;
}

TEST(FileLockTest, TwoHoldersExcludeEachOtherRegionByRegion) {
    const std::string lockPath = LockFileFor(Here("regions.ini"));
    FileLock first;
    FileLock second;
    ASSERT_TRUE(first.Open(lockPath));
    ASSERT_TRUE(second.Open(lockPath));
    ASSERT_TRUE(first.TryLock(FileLock::Region::kOwner));
    EXPECT_FALSE(second.TryLock(FileLock::Region::kOwner));
    // The update region is free while a program owns the file.
    ASSERT_TRUE(second.TryLock(FileLock::Region::kUpdate));
    EXPECT_FALSE(first.TryLock(FileLock::Region::kUpdate));
    second.Unlock(FileLock::Region::kUpdate);
    EXPECT_TRUE(first.TryLock(FileLock::Region::kUpdate));
    first.Unlock(FileLock::Region::kUpdate);

    // A waiting Lock is let in when the holder lets go.
    std::thread waiter([&] { EXPECT_TRUE(second.Lock(FileLock::Region::kOwner)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    first.Unlock(FileLock::Region::kOwner);
    waiter.join();
    EXPECT_FALSE(first.TryLock(FileLock::Region::kOwner));

    FileLock unopened;
    EXPECT_FALSE(unopened.TryLock(FileLock::Region::kOwner));
    EXPECT_FALSE(unopened.Open(Here("no-such-folder/x.lock")));
}

TEST(FileLockTest, AReplacedFileIsWholeAndNoTemporaryFileStays) {
    const std::string path = Here("replaced.ini");
    ASSERT_TRUE(ReplaceFileContent(path, "first\n"));
    ASSERT_TRUE(ReplaceFileContent(path, "second\n"));
    EXPECT_EQ(Read(path), "second\n");
    EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(path)));
    EXPECT_NE(TemporaryFileFor(path), path + ".tmp");  // one of this process, not a fixed name
    EXPECT_FALSE(ReplaceFileContent(Here("no-such-folder/x.ini"), "x"));
}

// Programs writing keys of one file at once never lose a key, and the keys that were there
// stay: every write holds the update lock for its read-modify-write.
TEST(FileLockTest, ProgramsWritingOneFileAtOnceLoseNoKey) {
    const std::string path = Here(kSharedFile);
    std::string original = "[GENERAL]\nTALVO=../terminal\nkill-order-percent=10\n\n[CLASSES]\n";
    for (int i = 0; i < 40; ++i) {
        original += Numbered("c", i) + Numbered("=CLASS", i) + "\n";
    }
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << original;

    constexpr int kChildren = 2;
    std::filesystem::remove(kGoFile);
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path())) {
        if (entry.path().filename().string().rfind(kReadyPrefix, 0) == 0) {
            std::filesystem::remove(entry.path());
        }
    }
    std::vector<std::thread> children;
    std::vector<int> passed(kChildren, 0);
    for (int i = 0; i < kChildren; ++i) {
        children.emplace_back([&passed, i] { passed[i] = RunChild("DISABLED_Writer") ? 1 : 0; });
    }
    const auto readyChildren = [] {
        int n = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::current_path())) {
            n += entry.path().filename().string().rfind(kReadyPrefix, 0) == 0;
        }
        return n;
    };
    // Generous: children that never get ready (a loaded machine) only make the test weaker.
    for (int wait = 0; wait < 3000 && readyChildren() < kChildren; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ofstream(kGoFile) << "go";
    // This process writes too, from two threads.
    std::thread other([&] {
        for (int k = 0; k < kKeysPerWriter; ++k) {
            WritePrivateProfileStringA("GENERAL", Numbered("thread-", k).c_str(), "t",
                                       path.c_str());
        }
    });
    for (int k = 0; k < kKeysPerWriter; ++k) {
        EXPECT_TRUE(WritePrivateProfileStringA("GENERAL", Numbered("main-", k).c_str(),
                                               std::to_string(k).c_str(), path.c_str()));
    }
    other.join();
    for (std::thread& child : children) child.join();
    for (int i = 0; i < kChildren; ++i) ASSERT_EQ(passed[i], 1) << "child " << i;

    for (int k = 0; k < kKeysPerWriter; ++k) {
        EXPECT_EQ(Value(path, Numbered("main-", k)), std::to_string(k));
        EXPECT_EQ(Value(path, Numbered("thread-", k)), "t");
    }
    // Each child wrote its keys under its own process id and listed them in [WRITERS].
    char listing[8192];
    const uint32_t n = GetPrivateProfileSectionA("WRITERS", listing, sizeof listing, path.c_str());
    int writers = 0;
    for (const char* p = listing; p < listing + n && *p != '\0'; p += std::strlen(p) + 1) {
        const std::string entry = p;
        const std::string pid = entry.substr(0, entry.find('='));
        ++writers;
        for (int k = 0; k < kKeysPerWriter; ++k) {
            const std::string key = Numbered("p" + pid + "-", k);
            EXPECT_EQ(Value(path, key), std::to_string(k)) << key;
        }
    }
    EXPECT_EQ(writers, kChildren);
    EXPECT_EQ(Value(path, "TALVO"), "../terminal");
    char classes[4096];
    EXPECT_GT(GetPrivateProfileSectionA("CLASSES", classes, sizeof classes, path.c_str()), 400u);
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path())) {
        EXPECT_NE(entry.path().extension().string(), ".tmp") << entry.path();
    }
}

// The owner region of a file held here is refused to another program.
TEST(FileLockTest, AnotherProgramCannotOwnAFileThisOneOwns) {
    FileLock owner;
    ASSERT_TRUE(owner.Open(LockFileFor(Here(kOwnedFile))));
    ASSERT_TRUE(owner.TryLock(FileLock::Region::kOwner));
    EXPECT_TRUE(RunChild("DISABLED_OwnerRefused"));
    owner.Unlock(FileLock::Region::kOwner);
    EXPECT_TRUE(RunChild("DISABLED_OwnerTaken"));
}

// --- the children, run only by the tests above ---

TEST(FileLockChild, DISABLED_Writer) {
    const std::string path = Here(kSharedFile);
    const std::string pid = std::to_string(ProcessId());
    std::ofstream(kReadyPrefix + pid) << pid;
    for (int wait = 0; wait < 3000 && !std::filesystem::exists(kGoFile); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int k = 0; k < kKeysPerWriter; ++k) {
        ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", Numbered("p" + pid + "-", k).c_str(),
                                               std::to_string(k).c_str(), path.c_str()));
    }
    ASSERT_TRUE(WritePrivateProfileStringA("WRITERS", pid.c_str(), "done", path.c_str()));
}

TEST(FileLockChild, DISABLED_OwnerRefused) {
    FileLock lock;
    ASSERT_TRUE(lock.Open(LockFileFor(Here(kOwnedFile))));
    EXPECT_FALSE(lock.TryLock(FileLock::Region::kOwner));
    EXPECT_TRUE(lock.TryLock(FileLock::Region::kUpdate));
}

TEST(FileLockChild, DISABLED_OwnerTaken) {
    FileLock lock;
    ASSERT_TRUE(lock.Open(LockFileFor(Here(kOwnedFile))));
    EXPECT_TRUE(lock.TryLock(FileLock::Region::kOwner));
}

}  // namespace
}  // namespace strellix::platform
