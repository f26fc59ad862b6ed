// The one place where Morvane's console output leaves the program.
//
// Every message is code page 1251 text that begins with "\n" and does not end with one (the
// callers build it that way). When the environment's locale uses UTF-8 (Linux), the writer
// converts the text to UTF-8; otherwise (a "C" locale, Windows) it writes the bytes unchanged.
//
// Thread safety: Morvane is single-threaded; call these functions from one thread at a time.
#ifndef MORVANE_PLATFORM_CONSOLE_H_
#define MORVANE_PLATFORM_CONSOLE_H_

#include <memory>
#include <string>
#include <string_view>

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

// Writes one message (code page 1251 bytes) and flushes it. Write errors are ignored: there is
// nowhere left to report them.
void ConsoleWrite(std::string_view text);

// Redirects console output into a string for as long as it lives, with the given encoding;
// the previous target and encoding come back when it is destroyed. For tests.
class ConsoleCapture {
public:
    explicit ConsoleCapture(ConsoleEncoding encoding = ConsoleEncoding::kCp1251);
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
