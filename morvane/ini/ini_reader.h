// Reading an INI file into its image.
//
// Lines end at line feeds; a carriage return just before a line feed is not part of the line.
// By its first character (nothing is trimmed first) a line is a comment (';'), a section
// header ('['), blank (empty: ignored) or a parameter line ("name=value" or "name"). Comments
// are kept with the next section or parameter created; an earlier converter stamp is dropped
// from the comments of a new section. Malformed and repeated headers print a warning to the
// console and reading goes on.
#ifndef MORVANE_INI_INI_READER_H_
#define MORVANE_INI_INI_READER_H_

#include <string>
#include <string_view>

class CIniFileImage;

// Reads the file at `path` into `image` (normally empty, nextId 1) and sets its fileName.
// Raises std::runtime_error with the message "Unable to open file \"<path>\"" when the file
// cannot be opened, and "Unable to read file \"<path>\"" when reading it fails part way; the
// image is then left unchanged.
void ReadIniFile(CIniFileImage& image, const std::string& path);

// Fills `image` from the contents of an INI file, exactly as ReadIniFile does after reading
// the file (fileName is not touched). Never fails; warnings go to the console.
void ParseIniText(CIniFileImage& image, std::string_view text);

#endif  // MORVANE_INI_INI_READER_H_
