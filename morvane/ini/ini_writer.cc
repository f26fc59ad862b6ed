#include "morvane/ini/ini_writer.h"

#include <stdexcept>

#include "morvane/ini/ini_file_image.h"
#include "morvane/platform/file_io.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Appends `text` with every line break in it (LF, CR LF or a lone CR; only a scheme can put
// one into a name or value) written as the file's own line end, so the file keeps one style
// and reads back as the same lines.
void AppendText(std::string& out, std::string_view text) {
    // Nearly every text has no byte at or below CR; this test has no early exit, so the
    // compiler turns it into a few vector instructions, and the common case costs little more
    // than the append itself.
    bool control = false;
    for (const char c : text) control |= static_cast<unsigned char>(c) <= '\r';
    if (!control) {
        out.append(text);
        return;
    }
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        out.append(text.substr(begin, i - begin));
        out.append(kLineEnd);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    out.append(text.substr(begin));
}

void AppendLine(std::string& out, std::string_view line) {
    AppendText(out, line);
    out.append(kLineEnd);
}

// The exact size of the text without the stamp, so the text is built in one allocation.
std::size_t BodySize(const CIniFileImage& image) {
    std::size_t size = kUtf8ByteOrderMark.size();
    auto lines = [&size](const std::vector<std::string>& text) {
        for (const std::string& line : text) size += line.size() + kLineEnd.size();
    };
    auto comments = [&lines](const CImage& element) { lines(element.comments); };
    lines(image.leadingLines);
    lines(image.trailingComments);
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
    if (image.utf8ByteOrderMark) out.append(kUtf8ByteOrderMark);
    AppendLine(out, ";");
    AppendLine(out, stamp);
    AppendLine(out, ";");
    for (const std::string& line : image.leadingLines) AppendLine(out, line);
    for (const CIniSectionsImaging* section : image.SectionsById()) {
        out.append(kLineEnd);
        for (const std::string& line : section->sectionImage.comments) AppendLine(out, line);
        out += '[';
        AppendText(out, section->sectionImage.name);
        out += ']';
        out.append(kLineEnd);
        for (const CParameterImage* parameter : section->ParametersById()) {
            for (const std::string& line : parameter->comments) AppendLine(out, line);
            AppendText(out, parameter->name);
            if (parameter->hasValue) {
                out += '=';
                AppendText(out, parameter->value);
            }
            out.append(kLineEnd);
        }
    }
    for (const std::string& line : image.trailingComments) AppendLine(out, line);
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
