/*
 * Builds the report by appending to one string in a fixed key order: keys and punctuation are
 * literals, while report texts go through AppendString, which quotes and escapes them. Optional
 * texts and lists are thin layers over that function, so escaping is decided in one place. Nothing
 * checks the finished text, so the literals themselves must keep commas and brackets balanced.
 */
#include "morvane/driver/json_report.h"

#include <cstdio>

#include "morvane/platform/cp1251.h"

namespace morvane {

namespace {

// Conversion comes before escaping, so the loop sees UTF-8 bytes; those of multi-byte characters
// are 0x80 or above and pass through unchanged.
void AppendString(std::string& out, std::string_view text) {
    std::string utf8;
    AppendAsUtf8(utf8, text);
    out += '"';
    for (const char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// A present but empty text is written as "" and stays distinct from null.
void AppendOptional(std::string& out, const std::optional<std::string>& text) {
    if (text) {
        AppendString(out, *text);
    } else {
        out += "null";
    }
}

void AppendList(std::string& out, const std::vector<std::string>& texts) {
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        AppendString(out, texts[i]);
    }
    out += ']';
}

const char* StatusOf(int exitCode) {
    switch (exitCode) {
        case 0:
            return "success";
        case 2:
            return "changes";
        default:
            return "failure";
    }
}

}  // namespace

std::string FormatJsonReport(const RunReport& report) {
    std::string out = "{\"status\": \"";
    out += StatusOf(report.exitCode);
    out += "\", \"exitCode\": " + std::to_string(report.exitCode);
    out += ", \"check\": ";
    out += report.check ? "true" : "false";
    out += ", \"scheme\": ";
    AppendOptional(out, report.scheme);
    out += ", \"error\": ";
    AppendOptional(out, report.error);
    out += ", \"warnings\": ";
    AppendList(out, report.warnings);
    out += ", \"files\": [";
    for (std::size_t i = 0; i < report.files.size(); ++i) {
        const FileReport& file = report.files[i];
        out += i > 0 ? ",\n  {\"input\": " : "\n  {\"input\": ";
        AppendString(out, file.input);
        out += ", \"output\": ";
        AppendString(out, file.output);
        out += ", \"changed\": ";
        out += !file.changed ? "null" : (*file.changed ? "true" : "false");
        out += ", \"backup\": ";
        AppendOptional(out, file.backup);
        out += ", \"warnings\": ";
        AppendList(out, file.warnings);
        out += ", \"error\": ";
        AppendOptional(out, file.error);
        // An unset diff leaves the key out, unlike the optional texts above; an empty one is still
        // written.
        if (file.diff) {
            out += ", \"diff\": ";
            AppendString(out, *file.diff);
        }
        out += '}';
    }
    // With no files the array closes as [] on one line.
    out += report.files.empty() ? "]}\n" : "\n]}\n";
    return out;
}

}  // namespace morvane
