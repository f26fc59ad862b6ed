// The built program, killed at moments spread over an in-place conversion of a large file
// with a backup: whatever the moment, the file's path holds the original or the converted
// file, every backup holds the original, and a later run leaves no temporary file behind.
//
// The moments are fractions of the time a whole run took on this machine, so the test holds
// however fast or loaded the machine is; it checks an invariant, never a duration.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

namespace morvane {

namespace {

namespace fs = std::filesystem;

// Read in one piece: the files are many megabytes, and the sanitizer build runs this
// test unoptimised, where reading them a character at a time took minutes.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(fs::file_size(path), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string MaskStamp(const std::string& text) {
    static const std::regex stamp("(convert a settings file: )[0-9]+/[0-9]+");
    return std::regex_replace(text.substr(0, 200), stamp, "$1STAMP") + text.substr(200);
}

pid_t Start(const fs::path& dir) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        freopen("/dev/null", "w", stdout);
        execl(MORVANE_PROGRAM, MORVANE_PROGRAM, "s.xml", "-fdir", ".", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(CrashTest, KillAtAnyMomentLosesNothing) {
    const fs::path dir = fs::current_path() / "crash";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string original;
    original.reserve(16u << 20);
    for (int s = 0; s < 800; ++s) {
        original += "[Section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 500; ++k) {
            original +=
                "Key" + std::to_string(k) + "=value of some length " + std::to_string(k) + "\r\n";
        }
    }
    Write(dir / "s.xml",
          "<File name='big.ini'><Section section_name='*'><Setting setting_name='Key7' "
          "setting_value='changed'/></Section></File>");

    // A whole run: the converted bytes and the time it takes here.
    Write(dir / "big.ini", original);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(Start(dir)), 0);
    const auto whole = std::chrono::steady_clock::now() - started;
    const std::string converted = MaskStamp(Read(dir / "big.ini"));
    ASSERT_NE(converted, original);
    ASSERT_NE(converted.find("Key7=changed"), std::string::npos);

    constexpr int kMoments = 8;
    for (int i = 0; i <= kMoments; ++i) {
        fs::remove_all(dir / "old_version");
        Write(dir / "big.ini", original);
        const pid_t pid = Start(dir);
        std::this_thread::sleep_for(whole * i / kMoments);
        kill(pid, SIGKILL);
        Wait(pid);
        const std::string now = Read(dir / "big.ini");
        EXPECT_TRUE(now == original || MaskStamp(now) == converted) << "moment " << i;
        if (fs::exists(dir / "old_version")) {
            for (const auto& entry : fs::recursive_directory_iterator(dir / "old_version")) {
                if (entry.is_regular_file() &&
                    entry.path().filename().string().find(".morvane-") == std::string::npos) {
                    EXPECT_EQ(Read(entry.path()), original) << entry.path() << " moment " << i;
                }
            }
        }
        // A later run finishes the work and removes what the killed one left.
        ASSERT_EQ(Wait(Start(dir)), 0) << "moment " << i;
        for (const auto& entry : fs::directory_iterator(dir)) {
            EXPECT_EQ(entry.path().filename().string().find(".morvane-"), std::string::npos)
                << entry.path() << " moment " << i;
        }
    }
    fs::remove_all(dir);
}

}  // namespace

}  // namespace morvane
