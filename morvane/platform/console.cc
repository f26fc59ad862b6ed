/*
 * Sends messages to the current Target, one shared record of stream, encoding and terminal state,
 * and hands a UTF-8 copy to the recorder if one is active. The program's own text passes through
 * WriteOwn, which converts it for a UTF-8 target; names go straight to WriteBytes. InitConsole
 * sets up the record at program start, and a ConsoleCapture replaces it as a whole and puts it
 * back. Captures and recorders save their predecessor, so nested ones must end in the reverse
 * order of their creation.
 */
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
    // The stream turns every "\n" into CR LF (standard output on Windows, in text mode).
    bool textMode = false;
};

void WriteBytes(Target& target, std::string_view bytes) {
    if (target.textMode) {
        // A CR LF of the text (a line of a file in a diff) goes out as "\n", which the stream
        // makes CR LF again: written as it is, it would become CR CR LF.
        for (std::size_t cr = bytes.find("\r\n"); cr != std::string_view::npos;
             cr = bytes.find("\r\n")) {
            target.stream->write(bytes.data(), static_cast<std::streamsize>(cr));
            // Drops the CR but keeps the LF at the front of the rest: "a\r\nb" goes out as "a",
            // then "\nb". A CR without an LF stays.
            bytes.remove_prefix(cr + 1);
        }
    }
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

ConsoleRecorder*& CurrentRecorder() {
    static ConsoleRecorder* recorder = nullptr;
    return recorder;
}

// The UTF-8 form of a message for the recorder, if one listens.
class Recording {
public:
    // Whether a recorder listens is settled once here; without one, no text is converted or
    // stored.
    Recording() : on_(CurrentRecorder() != nullptr) {}
    void Own(std::string_view text) {
        if (on_) AppendUtf8From1251(text_, text);
    }
    void Name(std::string_view text) {
        if (!on_) return;
        AppendAsUtf8(text_, text);
    }
    std::string Take() { return std::move(text_); }
    bool On() const { return on_; }

private:
    bool on_;
    std::string text_;
};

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
        // The first variable that is set and not empty decides, even if it names no codeset: with
        // LC_ALL=xx_NOWHERE and LANG=ru_RU.UTF-8 the answer is false.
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
    CurrentTarget().textMode = true;
#else
    CurrentTarget().terminal = isatty(STDOUT_FILENO) != 0;
    const char* current = std::setlocale(LC_ALL, nullptr);
    // Copied because the setlocale calls that follow may overwrite the string behind the pointer.
    const std::string previous = current != nullptr ? current : "C";
    bool utf8;
    if (std::setlocale(LC_ALL, "") != nullptr) {
        // nl_langinfo describes the locale in force, so it has to be asked before the previous one
        // is restored.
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
    Recording recording;
    recording.Own(ownText);
    if (recording.On()) CurrentRecorder()->Keep(recording.Take());
}

void ConsoleWrite(std::string_view pattern, std::initializer_list<std::string_view> names) {
    Target& target = CurrentTarget();
    Recording recording;
    auto name = names.begin();
    std::size_t pos = 0;
    for (;;) {
        // Once the names are used up, the search stops and the rest of the pattern goes out as it
        // is: "[%s] %s" with the single name "x" gives "[x] %s". Surplus names are ignored.
        const std::size_t mark =
            name == names.end() ? std::string_view::npos : pattern.find("%s", pos);
        if (mark == std::string_view::npos) break;
        WriteOwn(target, pattern.substr(pos, mark - pos));
        recording.Own(pattern.substr(pos, mark - pos));
        recording.Name(*name);
        WriteBytes(target, *name++);
        // Moves past the placeholder in the pattern. Names are not searched, so a "%s" inside one
        // is not replaced.
        pos = mark + 2;
    }
    WriteOwn(target, pattern.substr(pos));
    recording.Own(pattern.substr(pos));
    target.stream->flush();
    if (recording.On()) CurrentRecorder()->Keep(recording.Take());
}

// Has to come after InitConsole, which sets the terminal flag from standard output and would
// overwrite the one set here. The encoding stays as it is.
void ConsoleToStandardError() {
    CurrentTarget().stream = &std::cerr;
#ifdef _WIN32
    CurrentTarget().terminal = _isatty(_fileno(stderr)) != 0;
#else
    CurrentTarget().terminal = isatty(STDERR_FILENO) != 0;
#endif
}

ConsoleRecorder::ConsoleRecorder() : previous_(CurrentRecorder()) { CurrentRecorder() = this; }

ConsoleRecorder::~ConsoleRecorder() { CurrentRecorder() = previous_; }

std::vector<std::string> ConsoleRecorder::Take() {
    std::vector<std::string> taken;
    taken.swap(messages_);
    return taken;
}

bool ConsoleIsTerminal() { return CurrentTarget().terminal; }

void ConsoleFinish() {
    Target& target = CurrentTarget();
    // Bypasses the recorder, which therefore does not keep this line break.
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
    // textMode keeps its default of false, so a capture holds CR LF pairs as they were written.
    CurrentTarget() = Target{&state_->buffer, encoding, terminal};
}

// The target lets go of the buffer before state_ is destroyed. Encoding and terminal flag come
// back with the stream, which also undoes an InitConsole called during the capture.
ConsoleCapture::~ConsoleCapture() { CurrentTarget() = state_->previous; }

std::string ConsoleCapture::Text() const { return state_->buffer.str(); }

void ConsoleCapture::Clear() { state_->buffer.str(std::string()); }

}  // namespace morvane
