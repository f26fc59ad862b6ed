// Reads any bytes as an INI file and writes the image back: must never crash, hang or leak,
// and the written file must be exactly the text the writer formats. Only a file in a
// wide-character encoding or with NUL bytes may be refused. And the written file reads back
// as what was written: the same encoding, sections, names, values, comments and lines kept
// as they stood, in the same order; written again, it gives the same bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "morvane/ini/ini_file_image.h"
#include "morvane/ini/ini_reader.h"
#include "morvane/ini/ini_writer.h"
#include "morvane/platform/console.h"
#include "morvane/platform/unicode_text.h"
#include "morvane/platform/warnings.h"

namespace morvane {

namespace {

// Everything of an image that a reader sees, in written order (ids only order it).
std::string Describe(const IniFileImage& image) {
    std::string out = image.Encoding().byteOrderMark ? "mark\n" : "\n";
    const auto line = [&out](char kind, std::string_view text) {
        out += kind;
        out += std::to_string(text.size());
        out += ':';
        out += text;
        out += '\n';
    };
    for (const std::string& text : image.leadingLines) line('L', text);
    for (const IniSectionsImaging* section : image.SectionsById()) {
        for (const std::string& text : section->sectionImage.comments) line('c', text);
        line('S', section->Name());
        for (const ParameterImage* parameter : section->ParametersById()) {
            for (const std::string_view text : image.CommentsOf(*parameter)) line('c', text);
            line(parameter->HasValue() ? 'N' : 'n', parameter->Name());
            if (parameter->HasValue()) line('V', parameter->Value());
            line('I', image.IndentOf(*parameter));
        }
    }
    for (const std::string& text : image.trailingComments) line('T', text);
    return out;
}

int FuzzOneInput(const uint8_t* data, size_t size) {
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

    ConsoleCapture quiet;             // warnings are expected; keep the fuzzer's output clean
    const WarningScope strict(true);  // the strict-mode checks run too
    IniFileImage image;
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
    const std::string expected = FormatIniText(image, LocalTime{});
    const auto body = [](const std::string& text) {
        std::size_t pos = 0;
        for (int line = 0; line < 3; ++line) pos = text.find('\n', pos) + 1;
        return text.substr(pos);
    };
    if (body(written) != body(expected)) __builtin_trap();

    IniFileImage again;
    ReadIniFile(again, output);
    if (!again.Encoding().HoldsTextsAs(image.Encoding()) && HasNonAscii(body(expected))) {
        // The one way the encoding can change: a file in a code page whose only bytes that are
        // not UTF-8 stood in what the reader drops (a repeated section, text after a header's
        // ']'), so that what is written is valid UTF-8.
        if (image.Encoding().IsUnicode() || !again.Encoding().IsUnicode()) __builtin_trap();
        return 0;
    }
    if (Describe(again) != Describe(image)) __builtin_trap();
    if (FormatIniText(again, LocalTime{}) != expected) __builtin_trap();
    return 0;
}

}  // namespace

}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return morvane::FuzzOneInput(data, size);
}
