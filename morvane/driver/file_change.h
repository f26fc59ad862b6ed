// Whether converting a file changes it, apart from the conversion stamp that every converted
// file gets.
//
// Pure functions; any thread.
#ifndef MORVANE_DRIVER_FILE_CHANGE_H_
#define MORVANE_DRIVER_FILE_CHANGE_H_

#include <string>
#include <string_view>
#include <vector>

// The lines of `text` (SplitLines) without a UTF-8 byte-order mark and without those of
// conversion stamps: every line that holds "The date and time to convert a settings file:"
// together with the lone ";" line just before and just after it.
std::vector<std::string_view> LinesWithoutStamp(std::string_view text);

// The unified diff (UnifiedDiff) from `before` to `after`, both taken without their stamp
// lines; empty when they are equal, that is when the file changes only in its stamp.
std::string ChangeOf(std::string_view before, std::string_view after, std::string_view oldName,
                     std::string_view newName);

#endif  // MORVANE_DRIVER_FILE_CHANGE_H_
