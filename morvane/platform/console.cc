#include "morvane/platform/console.h"

#include <iostream>
#include <sstream>

#include "morvane/platform/cp1251.h"

#ifdef _WIN32
#include <io.h>

#include <cstdio>
#else
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#endif

namespace morvane {
namespace {

struct Target {
    std::ostream* stream = &std::cout;
    ConsoleEncoding encoding = ConsoleEncoding::kCp1251;
    bool terminal = false;
};

void WriteBytes(Target& target, std::string_view bytes) {
    target.stream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteOwn(Target& target, std::string_view text) {
    if (target.encoding == ConsoleEncoding::kUtf8) {
        WriteBytes(target, Cp1251ToUtf8(text));
    } else {
        WriteBytes(target, text);
    }
}

Target& CurrentTarget() {
    static Target target;
    return target;
}

#ifndef _WIN32
bool IsUtf8CodesetName(std::string_view codeset) {
    return EqualsIgnoreCase1251(codeset, "UTF-8") || EqualsIgnoreCase1251(codeset, "utf8");
}

// The codeset named by a locale name such as "ru_RU.UTF-8@euro".
std::string_view CodesetOfLocaleName(std::string_view name) {
    const auto dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    std::string_view codeset = name.substr(dot + 1);
    return codeset.substr(0, codeset.find('@'));
}

// Used when the environment names a locale that is not installed: the name still tells
// which character set the terminal expects.
bool EnvironmentNamesUtf8() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return IsUtf8CodesetName(CodesetOfLocaleName(value));
    }
    return false;
}
#endif

}  // namespace

void InitConsole() {
#ifdef _WIN32
    CurrentTarget().encoding = ConsoleEncoding::kCp1251;
    CurrentTarget().terminal = _isatty(_fileno(stdout)) != 0;
#else
    CurrentTarget().terminal = isatty(STDOUT_FILENO) != 0;
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string previous = current != nullptr ? current : "C";
    bool utf8;
    if (std::setlocale(LC_ALL, "") != nullptr) {
        utf8 = IsUtf8CodesetName(nl_langinfo(CODESET));
    } else {
        utf8 = EnvironmentNamesUtf8();
    }
    std::setlocale(LC_ALL, previous.c_str());
    CurrentTarget().encoding = utf8 ? ConsoleEncoding::kUtf8 : ConsoleEncoding::kCp1251;
#endif
}

ConsoleEncoding GetConsoleEncoding() { return CurrentTarget().encoding; }

void ConsoleWrite(std::string_view ownText) {
    Target& target = CurrentTarget();
    WriteOwn(target, ownText);
    target.stream->flush();
}

void ConsoleWrite(std::string_view pattern, std::initializer_list<std::string_view> names) {
    Target& target = CurrentTarget();
    auto name = names.begin();
    std::size_t pos = 0;
    for (;;) {
        const std::size_t mark =
            name == names.end() ? std::string_view::npos : pattern.find("%s", pos);
        if (mark == std::string_view::npos) break;
        WriteOwn(target, pattern.substr(pos, mark - pos));
        WriteBytes(target, *name++);
        pos = mark + 2;
    }
    WriteOwn(target, pattern.substr(pos));
    target.stream->flush();
}

bool ConsoleIsTerminal() { return CurrentTarget().terminal; }

void ConsoleFinish() {
    Target& target = CurrentTarget();
    if (target.terminal) WriteBytes(target, "\n");
    target.stream->flush();
}

struct ConsoleCapture::State {
    std::ostringstream buffer;
    Target previous;
};

ConsoleCapture::ConsoleCapture(ConsoleEncoding encoding, bool terminal)
    : state_(std::make_unique<State>()) {
    state_->previous = CurrentTarget();
    CurrentTarget() = Target{&state_->buffer, encoding, terminal};
}

ConsoleCapture::~ConsoleCapture() { CurrentTarget() = state_->previous; }

std::string ConsoleCapture::Text() const { return state_->buffer.str(); }

void ConsoleCapture::Clear() { state_->buffer.str(std::string()); }

}  // namespace morvane
