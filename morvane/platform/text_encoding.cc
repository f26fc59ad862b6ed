/*
 * Names text encodings and converts texts between them by way of code points. Conversion is all or
 * nothing: one character that the target cannot hold gives no result instead of a partial text.
 */
#include "morvane/platform/text_encoding.h"

#include "morvane/platform/unicode_text.h"

namespace morvane {

std::string TextEncoding::Name() const {
    switch (form) {
        case TextForm::kAnsi:
            return CodePageName(codePage);
        case TextForm::kUtf8:
            return "UTF-8";
        case TextForm::kUtf16Le:
            return "UTF-16LE";
        case TextForm::kUtf16Be:
            return "UTF-16BE";
    }
    return {};
}

std::optional<std::string> ConvertText(std::string_view text, const TextEncoding& from,
                                       const TextEncoding& to) {
    // Text without non-ASCII characters is copied, since ASCII has the same bytes in the code
    // pages and in UTF-8.
    if (from.HoldsTextsAs(to) || !HasNonAscii(text)) return std::string(text);
    std::string out;
    // Only a first guess: the euro sign, one byte in code page 1252, takes three in UTF-8, and the
    // string then grows as needed.
    out.reserve(text.size() * 2);
    if (!from.IsUnicode()) {
        for (const char c : text) {
            const char32_t cp = CodePointIn(from.codePage, static_cast<unsigned char>(c));
            if (!to.IsUnicode()) {
                const std::optional<unsigned char> byte = ByteIn(to.codePage, cp);
                if (!byte) return std::nullopt;
                out += static_cast<char>(*byte);
            } else {
                // The undefined byte of a code page has no character to stand for.
                if (cp == 0xFFFD) return std::nullopt;
                AppendUtf8(out, cp);
            }
        }
        return out;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = NextCodePoint(text, pos);
        // Values from kInvalidByteBase up end the conversion before ByteIn is asked.
        if (cp >= kInvalidByteBase) return std::nullopt;
        const std::optional<unsigned char> byte = ByteIn(to.codePage, cp);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

}  // namespace morvane
