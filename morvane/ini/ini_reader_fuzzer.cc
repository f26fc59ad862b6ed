// Reads any bytes as an INI file and writes the image back: must never crash, hang or leak,
// and the written file must be exactly the text the writer formats. Only a file in a
// wide-character encoding or with NUL bytes may be refused.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "morvane/ini/ini_file_image.h"
#include "morvane/ini/ini_reader.h"
#include "morvane/ini/ini_writer.h"
#include "morvane/platform/console.h"
#include "morvane/platform/warnings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Memory-backed when possible (the writer flushes every file to disk); removed at exit.
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::filesystem::path base = "/dev/shm";
            if (!std::filesystem::is_directory(base)) base = std::filesystem::temp_directory_path();
            path = base / ("ini_reader_fuzzer_" + std::to_string(getpid()));
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    const std::filesystem::path& dir = folder.path;
    const std::string input = (dir / "input.ini").string();
    const std::string output = (dir / "output.ini").string();
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    morvane::ConsoleCapture quiet;  // warnings are expected; keep the fuzzer's output clean
    const morvane::WarningScope strict(true);  // the strict-mode checks run too
    CIniFileImage image;
    try {
        ReadIniFile(image, input);
    } catch (const std::runtime_error&) {
        // Only a wide-character or binary file may be refused, and it leaves the image empty.
        if (!UnreadableEncoding(std::string(reinterpret_cast<const char*>(data), size)) ||
            !image.sections.empty() || !image.fileName.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    WriteIniFile(image, output);

    std::ifstream in(output, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    // The stamp is the only part that depends on the clock: compare what follows it.
    const std::string expected = FormatIniText(image, morvane::LocalTime{});
    const auto body = [](const std::string& text) {
        std::size_t pos = 0;
        for (int line = 0; line < 3; ++line) pos = text.find('\n', pos) + 1;
        return text.substr(pos);
    };
    if (body(written) != body(expected)) __builtin_trap();
    return 0;
}
