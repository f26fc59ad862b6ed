// Helpers shared by the engine's run tests.
#ifndef STRELLIX_ENGINE_ENGINE_TEST_SUPPORT_H_
#define STRELLIX_ENGINE_ENGINE_TEST_SUPPORT_H_

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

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

}  // namespace strellix::engine_test

#endif  // STRELLIX_ENGINE_ENGINE_TEST_SUPPORT_H_
