#include "morvane/driver/file_change.h"

#include "morvane/driver/unified_diff.h"

namespace {

constexpr std::string_view kStampLabel = "The date and time to convert a settings file:";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool IsLoneSemicolon(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line == ";";
}

}  // namespace

std::vector<std::string_view> LinesWithoutStamp(std::string_view text) {
    // The mark is kept by every conversion; left on, it would hide a stamp on the first line.
    if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
    const std::vector<std::string_view> lines = SplitLines(text);
    std::vector<bool> stamp(lines.size(), false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(kStampLabel) == std::string_view::npos) continue;
        stamp[i] = true;
        if (i > 0 && IsLoneSemicolon(lines[i - 1])) stamp[i - 1] = true;
        if (i + 1 < lines.size() && IsLoneSemicolon(lines[i + 1])) stamp[i + 1] = true;
    }
    std::vector<std::string_view> kept;
    kept.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!stamp[i]) kept.push_back(lines[i]);
    }
    return kept;
}

std::string ChangeOf(std::string_view before, std::string_view after, std::string_view oldName,
                     std::string_view newName) {
    return UnifiedDiff(LinesWithoutStamp(before), LinesWithoutStamp(after), oldName, newName);
}
