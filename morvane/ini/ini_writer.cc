#include "morvane/ini/ini_writer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

#include "morvane/ini/ini_file_image.h"
#include "morvane/ini/ini_reader.h"
#include "morvane/platform/file_io.h"
#include "morvane/platform/unicode_text.h"

namespace morvane {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Builds the text piece by piece and hands it on in blocks, so writing a large image never
// holds the whole text: only the image and one block. A piece larger than the room left goes
// out after the block before it, in pieces of its own.
class BlockedOutput {
public:
    static constexpr std::size_t kBlock = std::size_t{1} << 18;

    explicit BlockedOutput(const std::function<bool(std::string_view)>& sink)
        : sink_(sink), block_(new char[kBlock]) {}

    void Append(std::string_view text) {
        if (text.size() <= kBlock - used_) {
            Copy(text);
            return;
        }
        while (!text.empty()) {
            if (used_ == kBlock) Hand();
            const std::size_t piece = std::min(text.size(), kBlock - used_);
            Copy(text.substr(0, piece));
            text.remove_prefix(piece);
        }
    }
    void Append(char c) {
        if (used_ == kBlock) Hand();
        block_[used_++] = c;
    }
    // "name=value" (or "name") and the line end, none of them holding a line break.
    void AppendPlainLine(std::string_view name, bool hasValue, std::string_view value) {
        const std::size_t size = name.size() + (hasValue ? 1 + value.size() : 0) + 2;
        if (size > kBlock - used_) {
            Append(name);
            if (hasValue) {
                Append('=');
                Append(value);
            }
            Append(kLineEnd);
            return;
        }
        Copy(name);
        if (hasValue) {
            block_[used_++] = '=';
            Copy(value);
        }
        block_[used_++] = '\r';
        block_[used_++] = '\n';
    }

    // Hands the text on once it fills most of a block; false when the sink failed (from then
    // on nothing more is handed on).
    bool Flush(bool last = false) {
        if (last || used_ >= kBlock - kBlock / 16) Hand();
        return ok_;
    }

private:
    void Copy(std::string_view text) {
        if (!text.empty()) std::memcpy(block_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void Hand() {
        if (ok_ && used_ != 0) ok_ = sink_(std::string_view(block_.get(), used_));
        used_ = 0;
    }

    const std::function<bool(std::string_view)>& sink_;
    std::unique_ptr<char[]> block_;
    std::size_t used_ = 0;
    bool ok_ = true;
};

// Appends `text` with every line break in it (LF, CR LF or a lone CR; only a scheme can put
// one into a name or value) written as the file's own line end, so the file keeps one style
// and reads back as the same lines.
void AppendText(BlockedOutput& out, std::string_view text) {
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        out.Append(text.substr(begin, i - begin));
        out.Append(kLineEnd);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    out.Append(text.substr(begin));
}

void AppendLine(BlockedOutput& out, std::string_view line) {
    AppendText(out, line);
    out.Append(kLineEnd);
}

void AppendParameter(BlockedOutput& out, const IniFileImage& image,
                     const ParameterImage& parameter) {
    const std::string_view name = parameter.Name();
    const std::string_view value = parameter.Value();
    // A line that began with blanks continues the value above it for many readers, so its
    // blanks, and the blanks around its '=', carry meaning: it is written as it was read.
    if (const std::string_view indent = image.IndentOf(parameter); !indent.empty()) {
        if (const std::string_view line = image.IndentedLineOf(parameter); !line.empty()) {
            out.Append(line);
            out.Append(kLineEnd);
            return;
        }
        out.Append(indent);
    }
    if (image.IsAdoptedText(name) && image.IsAdoptedText(value)) {
        // Straight from the file's lines: no line break to look for.
        out.AppendPlainLine(name, parameter.HasValue(), value);
        return;
    }
    AppendText(out, name);
    if (parameter.HasValue()) {
        out.Append('=');
        AppendText(out, value);
    }
    out.Append(kLineEnd);
}

// Hands blocks of UTF-8 text on as UTF-16. A block may end inside a character: its first
// bytes wait for the next block.
class Utf16Sink {
public:
    Utf16Sink(const std::function<bool(std::string_view)>& sink, bool bigEndian)
        : sink_(sink), bigEndian_(bigEndian) {}

    bool operator()(std::string_view block) {
        pending_.append(block);
        std::size_t complete = pending_.size();
        // Back to the start of the last character; keep it when its bytes are not all here.
        std::size_t start = complete;
        while (start > 0 && complete - start < 4 &&
               (static_cast<unsigned char>(pending_[start - 1]) & 0xC0) == 0x80) {
            --start;
        }
        if (start > 0) {
            const auto lead = static_cast<unsigned char>(pending_[start - 1]);
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (complete - (start - 1) < length) complete = start - 1;
        }
        const bool ok = Hand(std::string_view(pending_).substr(0, complete));
        pending_.erase(0, complete);
        return ok;
    }
    // Hands on what is left at the end of the text.
    bool Finish() { return Hand(pending_); }

private:
    bool Hand(std::string_view utf8) {
        if (utf8.empty()) return true;
        wide_.clear();
        AppendUtf16FromUtf8(wide_, utf8, bigEndian_);
        return sink_(wide_);
    }

    const std::function<bool(std::string_view)>& sink_;
    bool bigEndian_;
    std::string pending_;
    std::string wide_;
};

bool EmitText(const IniFileImage& image, const LocalTime& time,
              const std::function<bool(std::string_view)>& sink);

}  // namespace

bool EmitIniText(const IniFileImage& image, const LocalTime& time,
                 const std::function<bool(std::string_view)>& sink) {
    const TextForm form = image.Encoding().form;
    if (form != TextForm::kUtf16Le && form != TextForm::kUtf16Be) {
        return EmitText(image, time, sink);
    }
    Utf16Sink wide(sink, form == TextForm::kUtf16Be);
    const std::function<bool(std::string_view)> toWide = [&wide](std::string_view block) {
        return wide(block);
    };
    return EmitText(image, time, toWide) && wide.Finish();
}

namespace {

bool EmitText(const IniFileImage& image, const LocalTime& time,
              const std::function<bool(std::string_view)>& sink) {
    const long date = time.year * 10000L + time.month * 100L + time.day;
    const long clock = time.hour * 10000L + time.minute * 100L + time.second;
    std::string stamp = "; The date and time to convert a settings file: ";
    stamp += std::to_string(date);
    stamp += '/';
    stamp += std::to_string(clock);

    BlockedOutput out(sink);
    // A UTF-16 file's mark too: U+FEFF, which becomes its UTF-16 form on the way out.
    if (image.Encoding().byteOrderMark) out.Append(kUtf8ByteOrderMark);
    AppendLine(out, ";");
    AppendLine(out, stamp);
    AppendLine(out, ";");
    for (const std::string& line : image.leadingLines) {
        AppendLine(out, line);
        if (!out.Flush()) return false;
    }
    const bool anyComments = image.AnyParameterComments();
    for (const IniSectionsImaging* section : image.SectionsById()) {
        out.Append(kLineEnd);
        for (const std::string& line : section->sectionImage.comments) AppendLine(out, line);
        out.Append('[');
        AppendText(out, section->sectionImage.name);
        out.Append(']');
        out.Append(kLineEnd);
        const auto write = [&](const ParameterImage& parameter) {
            if (anyComments) {
                for (const std::string_view line : image.CommentsOf(parameter)) {
                    AppendLine(out, line);
                }
            }
            AppendParameter(out, image, parameter);
            return out.Flush();
        };
        if (section->InIdOrder()) {
            for (const ParameterImage& parameter : section->parameters) {
                if (!write(parameter)) return false;
            }
        } else {
            for (const ParameterImage* parameter : section->ParametersById()) {
                if (!write(*parameter)) return false;
            }
        }
        if (!out.Flush()) return false;
    }
    for (const std::string& line : image.trailingComments) AppendLine(out, line);
    return out.Flush(true);
}

}  // namespace

std::string FormatIniText(const IniFileImage& image, const LocalTime& time) {
    std::string text;
    EmitIniText(image, time, [&text](std::string_view block) {
        text.append(block);
        return true;
    });
    return text;
}

void WriteIniFile(const IniFileImage& image, const std::string& path) {
    const LocalTime now = LocalTimeNow();
    bool sourceChanged = false;
    const auto content = [&](const std::function<bool(std::string_view)>& write) {
        if (!EmitIniText(image, now, write)) return false;
        // Checked once the whole text is out and before it replaces anything: texts of a
        // file that another program cut short or wrote to meanwhile are not written.
        sourceChanged = !image.SourcesUnchanged();
        return !sourceChanged;
    };
    switch (WriteFileAtomically(path, content)) {
        case FileWriteStatus::kOk:
            return;
        case FileWriteStatus::kCannotCreate:
            throw std::runtime_error("Unable to create file [" + path + "]");
        case FileWriteStatus::kCannotWrite:
            if (sourceChanged)
                throw std::runtime_error(ChangedWhileConvertedMessage(image.fileName));
            throw std::runtime_error("Unable to write file [" + path + "]");
    }
}

}  // namespace morvane
