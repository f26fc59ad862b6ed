// The one place where Morvane's console output leaves the program.
//
// Every message begins with "\n" and does not end with one (the callers build it that way).
// The program's own texts are code page 1251; when the environment's locale uses UTF-8
// (Linux), the writer converts them to UTF-8, otherwise (a "C" locale, Windows) it writes
// their bytes unchanged. Texts that come from outside (file names, section and setting names,
// values, messages holding them) are written as they are in every case: they are in whatever
// encoding their file or the system gave them, and converting them would garble names that
// are already UTF-8.
//
// On Windows standard output is in text mode, which writes every "\n" as CR LF; a CR LF inside
// a text (the lines of a file in a diff) is therefore handed on as "\n", so that it leaves the
// program as one CR LF, not CR CR LF.
//
// Thread safety: Morvane is single-threaded; call these functions from one thread at a time.
#ifndef MORVANE_PLATFORM_CONSOLE_H_
#define MORVANE_PLATFORM_CONSOLE_H_

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {

enum class ConsoleEncoding {
    kCp1251,  // the bytes are written as they are
    kUtf8,    // the bytes are converted from code page 1251 to UTF-8
};

// Decides the console encoding from the environment (LC_ALL, LC_CTYPE, LANG) once, at program
// start. The process locale is left as it was (the "C" locale), so no character or number
// handling of the program depends on the environment. On Windows the encoding is always
// kCp1251. Before this is called the encoding is kCp1251.
void InitConsole();

// The encoding in force.
ConsoleEncoding GetConsoleEncoding();

// Writes one message that is wholly the program's own text (code page 1251 bytes) and flushes
// it. Write errors are ignored: there is nowhere left to report them.
void ConsoleWrite(std::string_view ownText);

// Writes one message built from `pattern`, the program's own text, whose "%s" placeholders
// are replaced from left to right by `names`, texts from outside written as they are (see
// SubstitutePlaceholders). Flushes it.
void ConsoleWrite(std::string_view pattern, std::initializer_list<std::string_view> names);

// From now on the console is standard error (decided before the first message): standard
// output carries a report for programs (--json -).
void ConsoleToStandardError();

// While one lives, every message written to the console is also kept, as UTF-8: the program's
// own texts converted from code page 1251, names kept when they are valid UTF-8 and converted
// from code page 1251 otherwise. For a report that programs read; one at a time.
class ConsoleRecorder {
public:
    ConsoleRecorder();
    ~ConsoleRecorder();
    ConsoleRecorder(const ConsoleRecorder&) = delete;
    ConsoleRecorder& operator=(const ConsoleRecorder&) = delete;

    // The messages kept since the recorder began or since the last call, in order.
    std::vector<std::string> Take();

    // Used by the console writer: keeps one message.
    void Keep(std::string message) { messages_.push_back(std::move(message)); }

private:
    std::vector<std::string> messages_;
    ConsoleRecorder* previous_;
};

// True when standard output is a terminal (decided by InitConsole; false before it).
bool ConsoleIsTerminal();

// Ends the program's output: on a terminal with a line break, so that the shell's prompt
// starts on a line of its own; redirected output is left without one.
void ConsoleFinish();

// Redirects console output into a string for as long as it lives, with the given encoding;
// the previous target and encoding come back when it is destroyed. For tests.
class ConsoleCapture {
public:
    // `terminal`: whether the capture plays a terminal (ConsoleIsTerminal).
    explicit ConsoleCapture(ConsoleEncoding encoding = ConsoleEncoding::kCp1251,
                            bool terminal = false);
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything written since the capture began (or since Clear), after conversion.
    std::string Text() const;
    void Clear();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace morvane

#endif  // MORVANE_PLATFORM_CONSOLE_H_
