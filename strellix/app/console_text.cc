/*
 * Converts code page 1251 text to UTF-8 and writes lines to a stream, converted or not as one flag
 * says. InitConsoleText sets that flag from the locale variables with the help of
 * LocaleNameIsUtf8, and ConsoleLine reads it for each line. Until it is set, bytes go out
 * unconverted.
 */
#include "strellix/app/console_text.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace strellix {

namespace {

// Code points of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr uint16_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

std::atomic<bool> consoleUtf8{false};

// Folds only A to Z, so the result does not depend on the current C locale.
bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
            continue;
        }
        // For example, 0xE0 gives 0x0410 + 0x20 = 0x0430, which is written as the two bytes D0 B0.
        const uint32_t code = b >= 0xC0 ? 0x0410u + (b - 0xC0u) : kHighHalf[b - 0x80];
        if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            // Three bytes are enough, as no code in the table exceeds 0xFFFF: 0x88 gives 0x20AC,
            // written as E2 82 AC.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

bool LocaleNameIsUtf8(std::string_view name) {
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view codeset = name.substr(dot + 1);
    // Without an '@' find returns npos, and substr then keeps the whole codeset.
    codeset = codeset.substr(0, codeset.find('@'));
    return EqualsAsciiIgnoreCase(codeset, "UTF-8") || EqualsAsciiIgnoreCase(codeset, "utf8");
}

void InitConsoleText() {
    bool utf8 = false;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            utf8 = LocaleNameIsUtf8(value);
            // Stops at the first variable with a value even if it does not name UTF-8: LC_ALL=C
            // wins over LANG=ru_RU.UTF-8.
            break;
        }
    }
    consoleUtf8 = utf8;
}

void ConsoleLine(std::FILE* stream, std::string_view text) {
    std::string line = consoleUtf8 ? Cp1251ToUtf8(text) : std::string(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

bool ConsoleIsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

}  // namespace strellix
