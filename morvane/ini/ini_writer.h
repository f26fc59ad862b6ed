// Writing an INI image as a new file.
//
// Layout: a UTF-8 byte-order mark when the input had one; three stamp lines (";",
// "; The date and time to convert a settings file: " DATE/TIME, ";"); the image's leading
// lines (those before the first section of the input); then for every section in ascending
// id: an empty line, its comment lines, "[name]", and its parameters in ascending id, each
// after its comment lines, as "name=value" or "name"; last the image's trailing comments.
// Every line ends with CR LF, and so does every line break inside a name or value.
#ifndef MORVANE_INI_INI_WRITER_H_
#define MORVANE_INI_INI_WRITER_H_

#include <functional>
#include <string>
#include <string_view>

#include "morvane/platform/local_time.h"

namespace morvane {

class IniFileImage;

// Writes `image` to `path` with the stamp of the current local time. The file is replaced
// atomically: on any failure the target keeps its old content (or does not exist) and no other
// file is left behind. Raises std::runtime_error with the message "Unable to create file
// [<path>]" when the file cannot be created or replaced, and "Unable to write file [<path>]"
// when writing its content fails (e.g. the disk is full). The image's fileName plays no part.
void WriteIniFile(const IniFileImage& image, const std::string& path);

// The whole text that WriteIniFile writes, with the stamp of `time`: the date number is
// year*10000 + month*100 + day and the time number hour*10000 + minute*100 + second, as plain
// decimal integers.
std::string FormatIniText(const IniFileImage& image, const LocalTime& time);

// The same text handed to `sink` in blocks of about 256 KiB, in order, so that a large image is
// written without ever holding its whole text. Stops and returns false as soon as `sink`
// returns false; true when the whole text was handed on.
bool EmitIniText(const IniFileImage& image, const LocalTime& time,
                 const std::function<bool(std::string_view)>& sink);

}  // namespace morvane

#endif  // MORVANE_INI_INI_WRITER_H_
