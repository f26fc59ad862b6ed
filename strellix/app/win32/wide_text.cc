/*
 * Converts text between narrow code pages and UTF-16 through the Windows API. Both directions call
 * the API twice: a first call without a buffer returns the length, and a second fills a string of
 * that size. Empty input returns early, because the API treats a source length of 0 as an error.
 */
#include "strellix/app/win32/wide_text.h"

#include <windows.h>

namespace strellix::win32 {

namespace {
constexpr UINT kCodePage = 1251;
}

std::wstring WideFromCp1251(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(kCodePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(kCodePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

namespace {

// The source length is passed explicitly, so the view needs no terminator and none is counted in
// the result.
std::string NarrowFromWide(std::wstring_view text, UINT codePage) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace

std::string Cp1251FromWide(std::wstring_view text) { return NarrowFromWide(text, kCodePage); }

std::string Utf8FromWide(std::wstring_view text) { return NarrowFromWide(text, CP_UTF8); }

}  // namespace strellix::win32
