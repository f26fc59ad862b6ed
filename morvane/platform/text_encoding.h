// The encoding of one text file (a settings file or a scheme) and the conversion of texts
// between encodings.
//
// Texts are held in a file's own form: the bytes of its code page for an ANSI file, UTF-8 for
// a UTF-8 or UTF-16 file (a UTF-16 file is turned into UTF-8 when read and back when written).
//
// All functions are pure and may be called from any thread.
#ifndef MORVANE_PLATFORM_TEXT_ENCODING_H_
#define MORVANE_PLATFORM_TEXT_ENCODING_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morvane/platform/code_page.h"
#include "morvane/platform/name_folding.h"

namespace morvane {

enum class TextForm : std::uint8_t { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

struct TextEncoding {
    TextForm form = TextForm::kAnsi;
    CodePage codePage = CodePage::k1251;  // of an ANSI text
    bool byteOrderMark = false;           // a UTF-8 text began with one (UTF-16 always does)

    // Whether its texts are held as UTF-8.
    bool IsUnicode() const { return form != TextForm::kAnsi; }
    NameFolding Folding() const {
        if (IsUnicode()) return NameFolding::kUnicode;
        return codePage == CodePage::k1251 ? NameFolding::kCp1251 : NameFolding::kCp1252;
    }
    // Whether texts held in the two encodings are the same bytes.
    bool HoldsTextsAs(const TextEncoding& other) const {
        return IsUnicode() ? other.IsUnicode() : !other.IsUnicode() && codePage == other.codePage;
    }
    // "UTF-8", "UTF-16LE", "UTF-16BE" or the code page's name ("windows-1251").
    std::string Name() const;
};

// Converts `text` held as `from` holds texts into the form of `to`. nullopt when `to` is an
// ANSI code page that has no byte for one of its characters (or `text` is not valid UTF-8
// where `from` holds UTF-8). Texts held alike are returned unchanged.
std::optional<std::string> ConvertText(std::string_view text, const TextEncoding& from,
                                       const TextEncoding& to);

}  // namespace morvane

#endif  // MORVANE_PLATFORM_TEXT_ENCODING_H_
