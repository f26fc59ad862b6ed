#include "morvane/ini/ini_writer.h"

#include <functional>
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

// Builds the text piece by piece and hands it on in blocks, so writing a large image never
// holds the whole text: only the image and one block.
class BlockedOutput {
public:
    static constexpr std::size_t kBlock = std::size_t{1} << 18;

    explicit BlockedOutput(const std::function<bool(std::string_view)>& sink) : sink_(sink) {
        text_.reserve(kBlock + 4096);
    }

    // The text to append to; call Flush now and then.
    std::string& Text() { return text_; }
    // Hands the text on once it fills a block; false when the sink failed.
    bool Flush(bool last = false) {
        if (!ok_ || (!last && text_.size() < kBlock)) return ok_;
        ok_ = sink_(text_);
        text_.clear();
        return ok_;
    }

private:
    const std::function<bool(std::string_view)>& sink_;
    std::string text_;
    bool ok_ = true;
};

}  // namespace

bool EmitIniText(const CIniFileImage& image, const morvane::LocalTime& time,
                 const std::function<bool(std::string_view)>& sink) {
    const long date = time.year * 10000L + time.month * 100L + time.day;
    const long clock = time.hour * 10000L + time.minute * 100L + time.second;
    std::string stamp = "; The date and time to convert a settings file: ";
    stamp += std::to_string(date);
    stamp += '/';
    stamp += std::to_string(clock);

    BlockedOutput output(sink);
    std::string& out = output.Text();
    if (image.utf8ByteOrderMark) out.append(kUtf8ByteOrderMark);
    AppendLine(out, ";");
    AppendLine(out, stamp);
    AppendLine(out, ";");
    for (const std::string& line : image.leadingLines) {
        AppendLine(out, line);
        if (!output.Flush()) return false;
    }
    for (const CIniSectionsImaging* section : image.SectionsById()) {
        out.append(kLineEnd);
        for (const std::string& line : section->sectionImage.comments) AppendLine(out, line);
        out += '[';
        AppendText(out, section->sectionImage.name);
        out += ']';
        out.append(kLineEnd);
        for (const CParameterImage* parameter : section->ParametersById()) {
            for (const std::string_view line : image.CommentsOf(*parameter)) AppendLine(out, line);
            const std::string_view name = parameter->Name();
            const std::string_view value = parameter->Value();
            if (image.IsAdoptedText(name) && image.IsAdoptedText(value)) {
                // Straight from the file's lines: no line break to look for.
                out.append(name);
                if (parameter->HasValue()) out.append(1, '=').append(value);
            } else {
                AppendText(out, name);
                if (parameter->HasValue()) {
                    out += '=';
                    AppendText(out, value);
                }
            }
            out.append(kLineEnd);
            if (!output.Flush()) return false;
        }
        if (!output.Flush()) return false;
    }
    for (const std::string& line : image.trailingComments) AppendLine(out, line);
    return output.Flush(true);
}

std::string FormatIniText(const CIniFileImage& image, const morvane::LocalTime& time) {
    std::string text;
    EmitIniText(image, time, [&text](std::string_view block) {
        text.append(block);
        return true;
    });
    return text;
}

void WriteIniFile(const CIniFileImage& image, const std::string& path) {
    const morvane::LocalTime now = morvane::LocalTimeNow();
    const auto content = [&image, &now](const std::function<bool(std::string_view)>& write) {
        return EmitIniText(image, now, write);
    };
    switch (morvane::WriteFileAtomically(path, content)) {
        case morvane::FileWriteStatus::kOk:
            return;
        case morvane::FileWriteStatus::kCannotCreate:
            throw std::runtime_error("Unable to create file [" + path + "]");
        case morvane::FileWriteStatus::kCannotWrite:
            throw std::runtime_error("Unable to write file [" + path + "]");
    }
}
