#include "morvane/ini/ini_writer.h"

#include <stdexcept>

#include "morvane/ini/ini_file_image.h"
#include "morvane/platform/file_io.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

void AppendLine(std::string& out, std::string_view line) {
    out.append(line);
    out.append(kLineEnd);
}

// The exact size of the text without the stamp, so the text is built in one allocation.
std::size_t BodySize(const CIniFileImage& image) {
    std::size_t size = 0;
    auto comments = [&size](const CImage& element) {
        for (const std::string& line : element.comments) size += line.size() + kLineEnd.size();
    };
    for (const auto& [key, section] : image.sections) {
        comments(section->sectionImage);
        size += kLineEnd.size() + section->sectionImage.name.size() + 2 + kLineEnd.size();
        for (const auto& [name, parameter] : section->parameters) {
            comments(*parameter);
            size += parameter->name.size() +
                    (parameter->hasValue ? 1 + parameter->value.size() : 0) + kLineEnd.size();
        }
    }
    return size;
}

}  // namespace

std::string FormatIniText(const CIniFileImage& image, const morvane::LocalTime& time) {
    const long date = time.year * 10000L + time.month * 100L + time.day;
    const long clock = time.hour * 10000L + time.minute * 100L + time.second;
    std::string stamp = "; The date and time to convert a settings file: ";
    stamp += std::to_string(date);
    stamp += '/';
    stamp += std::to_string(clock);

    std::string out;
    out.reserve(BodySize(image) + stamp.size() + 16);
    AppendLine(out, ";");
    AppendLine(out, stamp);
    AppendLine(out, ";");
    for (const CIniSectionsImaging* section : image.SectionsById()) {
        out.append(kLineEnd);
        for (const std::string& line : section->sectionImage.comments) AppendLine(out, line);
        out += '[';
        out += section->sectionImage.name;
        out += ']';
        out.append(kLineEnd);
        for (const CParameterImage* parameter : section->ParametersById()) {
            for (const std::string& line : parameter->comments) AppendLine(out, line);
            out.append(parameter->name);
            if (parameter->hasValue) {
                out += '=';
                out.append(parameter->value);
            }
            out.append(kLineEnd);
        }
    }
    return out;
}

void WriteIniFile(const CIniFileImage& image, const std::string& path) {
    const std::string text = FormatIniText(image, morvane::LocalTimeNow());
    switch (morvane::WriteFileAtomically(path, text)) {
        case morvane::FileWriteStatus::kOk:
            return;
        case morvane::FileWriteStatus::kCannotCreate:
            throw std::runtime_error("Unable to create file [" + path + "]");
        case morvane::FileWriteStatus::kCannotWrite:
            throw std::runtime_error("Unable to write file [" + path + "]");
    }
}
