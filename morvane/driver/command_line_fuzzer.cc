// Fuzz target for the command line: the input's NUL-separated pieces are the arguments. The
// parser may only accept them or raise std::runtime_error.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/driver/command_line.h"

namespace morvane {

namespace {

int FuzzOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words{"morvane"};
    std::size_t start = 0;
    for (std::size_t end; (end = input.find('\0', start)) != std::string::npos; start = end + 1) {
        words.push_back(input.substr(start, end - start));
    }
    words.push_back(input.substr(start));
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    try {
        ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    } catch (const std::runtime_error&) {
    }
    return 0;
}

}  // namespace

}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return morvane::FuzzOneInput(data, size);
}
