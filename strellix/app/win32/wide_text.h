// Conversion between the program's texts (code page 1251) and the UTF-16 of the W functions.
//
// Thread safety: any thread.
#ifndef STRELLIX_APP_WIN32_WIDE_TEXT_H_
#define STRELLIX_APP_WIN32_WIDE_TEXT_H_

#include <string>
#include <string_view>

namespace strellix::win32 {

std::wstring WideFromCp1251(std::string_view text);
// Characters code page 1251 lacks become '?'.
std::string Cp1251FromWide(std::wstring_view text);
// UTF-8, for messages on a console.
std::string Utf8FromWide(std::wstring_view text);

}  // namespace strellix::win32

#endif  // STRELLIX_APP_WIN32_WIDE_TEXT_H_
