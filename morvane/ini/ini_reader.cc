#include "morvane/ini/ini_reader.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "morvane/ini/ini_file_image.h"
#include "morvane/platform/console.h"
#include "morvane/platform/cp1251.h"
#include "morvane/platform/file_io.h"
#include "morvane/platform/placeholders.h"

namespace {

// "\n[WARNING] Некорректный формат секции [line=%s]"
constexpr std::string_view kMalformedHeaderWarning =
    "\n[WARNING] \xCD\xE5\xEA\xEE\xF0\xF0\xE5\xEA\xF2\xED\xFB\xE9 \xF4\xEE\xF0\xEC\xE0\xF2 "
    "\xF1\xE5\xEA\xF6\xE8\xE8 [line=%s]";
// "\n[WARNING] Обнаружено повторное определение секции [%s]. Данные в секции будут пропущены."
constexpr std::string_view kRepeatedSectionWarning =
    "\n[WARNING] \xCE\xE1\xED\xE0\xF0\xF3\xE6\xE5\xED\xEE \xEF\xEE\xE2\xF2\xEE\xF0\xED\xEE\xE5 "
    "\xEE\xEF\xF0\xE5\xE4\xE5\xEB\xE5\xED\xE8\xE5 \xF1\xE5\xEA\xF6\xE8\xE8 [%s]. "
    "\xC4\xE0\xED\xED\xFB\xE5 \xE2 \xF1\xE5\xEA\xF6\xE8\xE8 \xE1\xF3\xE4\xF3\xF2 "
    "\xEF\xF0\xEE\xEF\xF3\xF9\xE5\xED\xFB.";

// The labels of the stamp lines that the writer (and earlier versions of it) put on top.
constexpr std::string_view kDateLabel = "The date and time to convert a settings file: ";
constexpr std::string_view kVersionLabel = "Settings file version: ";

std::string_view TrimBlanks(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && morvane::IsBlank(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && morvane::IsBlank(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// A section or parameter name: carriage returns (a lone one may remain inside a line) removed,
// then blanks trimmed at both ends.
std::string CleanName(std::string_view raw) {
    if (std::memchr(raw.data(), '\r', raw.size()) == nullptr) {
        return std::string(TrimBlanks(raw));
    }
    std::string without;
    without.reserve(raw.size());
    for (const char c : raw) {
        if (c != '\r' && c != '\n') without.push_back(c);
    }
    return std::string(TrimBlanks(without));
}

bool IsLoneSemicolon(const std::string& line) { return TrimBlanks(line) == ";"; }

// Removes the stamp blocks of an earlier conversion from the comments of a new section: a date
// line with the ";" lines around it, and a version line with the ";" line after it.
void FilterStamp(std::vector<std::string>& comments) {
    std::size_t i = 0;
    while (i < comments.size()) {
        const std::string_view line = TrimBlanks(comments[i]);
        if (line.find(kDateLabel) != std::string_view::npos) {
            std::size_t first = i;
            std::size_t last = i + 1;
            if (i > 0 && IsLoneSemicolon(comments[i - 1])) first = i - 1;
            if (i + 1 < comments.size() && IsLoneSemicolon(comments[i + 1])) last = i + 2;
            comments.erase(comments.begin() + first, comments.begin() + last);
            i = first;
        } else if (line.find(kVersionLabel) != std::string_view::npos) {
            std::size_t last = i + 1;
            if (i + 1 < comments.size() && IsLoneSemicolon(comments[i + 1])) last = i + 2;
            comments.erase(comments.begin() + i, comments.begin() + last);
        } else {
            ++i;
        }
    }
}

}  // namespace

void ParseIniText(CIniFileImage& image, std::string_view text) {
    std::vector<std::string> pendingComments;
    CIniSectionsImaging* current = nullptr;  // where parameter lines go; none at first

    std::size_t pos = 0;
    while (pos < text.size()) {
        const void* feed = std::memchr(text.data() + pos, '\n', text.size() - pos);
        std::size_t end = feed ? static_cast<const char*>(feed) - text.data() : text.size();
        const std::size_t next = feed ? end + 1 : end;
        if (feed && end > pos && text[end - 1] == '\r') --end;
        const std::string_view line = text.substr(pos, end - pos);
        pos = next;

        if (line.empty()) continue;
        if (line[0] == ';') {
            pendingComments.emplace_back(line);
            continue;
        }
        if (line[0] == '[') {
            const std::size_t close = line.find(']', 1);
            if (close == std::string_view::npos) {
                // The current section and the comments stay as they are.
                morvane::ConsoleWrite(kMalformedHeaderWarning, {line.substr(1)});
                continue;
            }
            std::string name = CleanName(line.substr(1, close - 1));
            if (image.FindSection(name) != nullptr) {
                morvane::ConsoleWrite(kRepeatedSectionWarning, {name});
                current = nullptr;  // the lines of the repeated section are dropped
                continue;
            }
            FilterStamp(pendingComments);
            const bool named = !name.empty();
            CIniSectionsImaging* section =
                image.AddSection(std::move(name), std::move(pendingComments));
            pendingComments.clear();
            // A section without a name is kept and written, but takes no parameters.
            current = named ? section : nullptr;
            continue;
        }

        const std::size_t equals = line.find('=');
        const bool hasValue = equals != std::string_view::npos;
        std::string name = CleanName(hasValue ? line.substr(0, equals) : line);
        if (name.empty() || current == nullptr) continue;  // the comments wait for the next element
        std::string value(hasValue ? line.substr(equals + 1) : std::string_view());
        current->AddParameter(std::make_unique<CParameterImage>(image.TakeId(), std::move(name),
                                                                std::move(value), hasValue,
                                                                std::move(pendingComments)));
        pendingComments.clear();
    }
    // Comments after the last element have nothing to belong to and are dropped.
}

void ReadIniFile(CIniFileImage& image, const std::string& path) {
    std::string contents;
    switch (morvane::ReadWholeFile(path, contents)) {
        case morvane::FileReadStatus::kOk:
            break;
        case morvane::FileReadStatus::kCannotOpen:
            throw std::runtime_error("Unable to open file \"" + path + "\"");
        case morvane::FileReadStatus::kCannotRead:
            throw std::runtime_error("Unable to read file \"" + path + "\"");
    }
    image.fileName = path;
    ParseIniText(image, contents);
}
