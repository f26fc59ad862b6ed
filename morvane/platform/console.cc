#include "morvane/platform/console.h"

#include <iostream>
#include <sstream>

#include "morvane/platform/cp1251.h"

#ifndef _WIN32
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#endif

namespace morvane {
namespace {

struct Target {
    std::ostream* stream = &std::cout;
    ConsoleEncoding encoding = ConsoleEncoding::kCp1251;
};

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
#else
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

void ConsoleWrite(std::string_view text) {
    Target& target = CurrentTarget();
    if (target.encoding == ConsoleEncoding::kUtf8) {
        const std::string converted = Cp1251ToUtf8(text);
        target.stream->write(converted.data(), static_cast<std::streamsize>(converted.size()));
    } else {
        target.stream->write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    target.stream->flush();
}

struct ConsoleCapture::State {
    std::ostringstream buffer;
    Target previous;
};

ConsoleCapture::ConsoleCapture(ConsoleEncoding encoding) : state_(std::make_unique<State>()) {
    state_->previous = CurrentTarget();
    CurrentTarget() = Target{&state_->buffer, encoding};
}

ConsoleCapture::~ConsoleCapture() { CurrentTarget() = state_->previous; }

std::string ConsoleCapture::Text() const { return state_->buffer.str(); }

void ConsoleCapture::Clear() { state_->buffer.str(std::string()); }

}  // namespace morvane
