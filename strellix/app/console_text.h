// Console output of the headless program. The program's texts are code page 1251 bytes;
// a terminal whose locale names UTF-8 gets them converted, any other gets the bytes as they
// are (Windows consoles, LC_ALL=C).
//
// Thread safety: ConsoleLine may be called from any thread; each call writes its line with
// one write. Call InitConsoleText before other threads start.
#ifndef STRELLIX_APP_CONSOLE_TEXT_H_
#define STRELLIX_APP_CONSOLE_TEXT_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace strellix {

// `text` (code page 1251) in UTF-8. The one unassigned byte, 0x98, becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view text);

// Whether a locale name such as "ru_RU.UTF-8@euro" names the UTF-8 character set.
bool LocaleNameIsUtf8(std::string_view name);

// Decides the console encoding from the environment (LC_ALL, LC_CTYPE, LANG: the first that
// is set and not empty counts, as the C library reads them).
void InitConsoleText();

// Whether `stream` is a terminal (a console window on Windows), not a file or a pipe.
bool ConsoleIsTerminal(std::FILE* stream);

// Writes `text` and a line break to `stream` (stdout or stderr), converted as decided by
// InitConsoleText, and flushes it.
void ConsoleLine(std::FILE* stream, std::string_view text);

}  // namespace strellix

#endif  // STRELLIX_APP_CONSOLE_TEXT_H_
