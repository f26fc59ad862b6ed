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

class CIniFileImage;

// Reads the file at `path` into `image` (normally empty, nextId 1) and sets its fileName.
// Raises std::runtime_error, leaving the image unchanged, with the message
//   "Unable to open file \"<path>\"" when the file cannot be opened,
//   "Unable to read file \"<path>\"" when reading it fails part way,
//   "File \"<path>\" is not converted: its encoding is <encoding>; ..." when the file is in
//     an encoding the converter does not handle (see UnreadableEncoding),
//   ChangedWhileConvertedMessage(path) when another program cut the file short or wrote to it
//     while it was read.
// The image may keep viewing the file's own pages (see morvane::FileBytes); then
// CIniFileImage::SourcesUnchanged tells whether they are still the file as it was read.
void ReadIniFile(CIniFileImage& image, const std::string& path);

// "File \"<path>\" is not converted: another program changed it while it was converted.
// Nothing is written": the error of a file whose bytes changed under the converter.
std::string ChangedWhileConvertedMessage(const std::string& path);

// Fills `image` from the contents of an INI file, exactly as ReadIniFile does after reading
// the file (fileName is not touched). Never fails; warnings go to the console.
void ParseIniText(CIniFileImage& image, std::string_view text);

// Describes the encoding of a file content that cannot be converted as lines of single-byte
// or UTF-8 text: a UTF-16 or UTF-32 byte-order mark, or NUL bytes anywhere (binary data, or
// a wide-character encoding without a mark). Empty for any other content.
std::optional<std::string> UnreadableEncoding(std::string_view text);

#endif  // MORVANE_INI_INI_READER_H_
