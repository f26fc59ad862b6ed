// The result of a run as one JSON object, for programs that drive Morvane (--json FILE|-).
//
//   {"status": "success"|"changes"|"failure", "exitCode": 0|2|1, "check": bool,
//    "scheme": path|null, "error": text|null, "warnings": [text...],
//    "files": [{"input": path, "output": path, "changed": bool|null, "backup": path|null,
//               "warnings": [text...], "error": text|null, "diff": text}...]}
//
// "diff" is there only with -diff. Every text is UTF-8: a text that is not valid UTF-8 (a code
// page 1251 name) is converted from code page 1251. The keys and their meaning are kept from
// release to release; new keys may be added. docs/morvane-user-guide.md has the schema.
//
// Pure functions; any thread.
#ifndef MORVANE_DRIVER_JSON_REPORT_H_
#define MORVANE_DRIVER_JSON_REPORT_H_

#include <optional>
#include <string>
#include <vector>

namespace morvane {

struct FileReport {
    std::string input;
    std::string output;
    std::optional<bool> changed;  // unset when the run stopped before the comparison
    std::optional<std::string> backup;
    std::vector<std::string> warnings;
    std::optional<std::string> error;
    std::optional<std::string> diff;  // with -diff: the unified diff, empty when unchanged
};

struct RunReport {
    int exitCode = 1;
    bool check = false;
    std::optional<std::string> scheme;
    std::optional<std::string> error;
    std::vector<std::string> warnings;  // those that belong to no one file
    std::vector<FileReport> files;
};

// The report's text: one JSON object and a line feed.
std::string FormatJsonReport(const RunReport& report);

}  // namespace morvane

#endif  // MORVANE_DRIVER_JSON_REPORT_H_
