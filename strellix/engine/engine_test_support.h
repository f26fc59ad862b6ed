// Helpers shared by the engine's run tests.
#ifndef STRELLIX_ENGINE_ENGINE_TEST_SUPPORT_H_
#define STRELLIX_ENGINE_ENGINE_TEST_SUPPORT_H_

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "strellix/settings/settings_path.h"

namespace strellix::engine_test {

// Polls the condition until it holds (true) or the timeout has passed (false).
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// In text mode, as the program writes it (line breaks are "\r\n" on Windows).
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The smallest instrument table a run can use: one class with one security.
inline constexpr char kOneSecurityClasses[] =
    "[CLASSES]\nc=TQBR\n[TQBR]\nSECS=SBER\nACCOUNT=L01-00000F00\nMIN_QTY=1\nMAX_QTY=10\n"
    "[TQBR_SBER]\nSCALE=2\nMIN_BUY=250\nMAX_BUY=260\nMIN_SELL=270\nMAX_SELL=280\nSTEP=0,01\n";

// Writes `content` to a new settings file in the working directory and makes it the
// program's settings.ini; returns its full path. Every call gets a file of its own: the
// Windows profile functions may answer from a cached copy of a file they read before.
inline std::string UseNewSettingsFile(const std::string& content) {
    static int files = 0;
    const std::string path =
        (std::filesystem::current_path() / ("settings." + std::to_string(++files) + ".ini"))
            .string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    SetSettingsPathOverride(path);
    return path;
}

}  // namespace strellix::engine_test

#endif  // STRELLIX_ENGINE_ENGINE_TEST_SUPPORT_H_
