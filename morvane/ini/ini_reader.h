// Reading an INI file into its image.
//
// Lines end at LF, CR LF or a lone CR. A UTF-8 byte-order mark at the top is taken off (and
// noted in the image, so the writer puts it back). By its first character (nothing is trimmed
// first) a line is a comment (';'), a section header ('['), blank (empty: ignored) or a
// parameter line ("name=value" or "name"). Comments are kept with the next section or
// parameter created; an earlier converter stamp is dropped from the comments of a new section.
// Lines before the first section header, up to the last one that is neither a comment nor
// blank, are kept as they stand (leadingLines); comments after the last element are kept too
// (trailingComments). Malformed and repeated headers print a warning and reading goes on; in
// strict mode (morvane/platform/warnings.h) text after a header's ']' is reported as well.
#ifndef MORVANE_INI_INI_READER_H_
#define MORVANE_INI_INI_READER_H_

#include <optional>
#include <string>
#include <string_view>

#include "morvane/platform/code_page.h"

namespace morvane {

class IniFileImage;

struct IniReadOptions {
    // The code page of a file that is neither UTF-16 nor UTF-8.
    CodePage ansiCodePage = CodePage::k1251;
    // The reader's own warnings (a header without ']', a repeated section) end with
    // " (file '<path>', line <n>)": for a run that reads several files.
    bool nameFileInWarnings = false;
};

// Reads the file at `path` into `image` (normally empty, nextId 1) and sets its fileName.
// Raises std::runtime_error, leaving the image unchanged, with the message
//   "Unable to open file \"<path>\"" when the file cannot be opened,
//   "Unable to read file \"<path>\"" when reading it fails part way,
//   "File \"<path>\" is not converted: its encoding is <encoding>; ..." when the file is in
//     an encoding the converter does not handle (see UnreadableEncoding),
//   ChangedWhileConvertedMessage(path) when another program cut the file short or wrote to it
//     while it was read.
// The image may keep viewing the file's own pages (see FileBytes); then
// IniFileImage::SourcesUnchanged tells whether they are still the file as it was read.
//
// The file's encoding (IniFileImage::Encoding) is taken from its contents: UTF-16 with a
// byte-order mark (little- or big-endian; held as UTF-8 and written back as UTF-16), UTF-8
// with a byte-order mark, UTF-8 without one (text that holds non-ASCII bytes and is valid
// UTF-8), otherwise the ANSI code page of `options`. UTF-16 that is not well-formed, or that
// holds the character NUL, is refused like a file in an encoding the converter cannot read.
void ReadIniFile(IniFileImage& image, const std::string& path, const IniReadOptions& options);
// The same with the default options (code page 1251, warnings without the file).
void ReadIniFile(IniFileImage& image, const std::string& path);

// "File \"<path>\" is not converted: another program changed it while it was converted.
// Nothing is written": the error of a file whose bytes changed under the converter.
std::string ChangedWhileConvertedMessage(const std::string& path);

// Fills `image` from the contents of an INI file in UTF-8 or an ANSI code page, exactly as
// ReadIniFile does after reading the file (fileName is not touched; the encoding is set when
// the image has no section yet). Never fails; warnings go to the console.
void ParseIniText(IniFileImage& image, std::string_view text,
                  CodePage ansiCodePage = CodePage::k1251);

// Describes the encoding of a file content that may not be converted as lines of single-byte
// or UTF-8 text: a UTF-16 or UTF-32 byte-order mark, or NUL bytes anywhere (binary data, or
// a wide-character encoding without a mark). Empty for any other content. Of these, only
// well-formed UTF-16 with its mark is read (ReadIniFile).
std::optional<std::string> UnreadableEncoding(std::string_view text);

}  // namespace morvane

#endif  // MORVANE_INI_INI_READER_H_
