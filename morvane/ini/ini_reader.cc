#include "morvane/ini/ini_reader.h"

#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "morvane/ini/ini_file_image.h"
#include "morvane/ini/line_scanner.h"
#include "morvane/platform/console.h"
#include "morvane/platform/cp1251.h"
#include "morvane/platform/file_bytes.h"
#include "morvane/platform/file_io.h"
#include "morvane/platform/placeholders.h"
#include "morvane/platform/text_encoding.h"
#include "morvane/platform/unicode_text.h"
#include "morvane/platform/warnings.h"

namespace morvane {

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
    while (begin < end && IsBlank(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && IsBlank(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// A section or parameter name: blanks trimmed at both ends (a line holds no line break, see
// LineScanner). A view of the line itself.
std::string_view CleanName(std::string_view raw) { return TrimBlanks(raw); }

bool IsLoneSemicolon(std::string_view line) { return TrimBlanks(line) == ";"; }

// Removes the stamp blocks of an earlier conversion from the comments of a new section: a date
// line with the ";" lines around it, and a version line with the ";" line after it.
void FilterStamp(std::vector<std::string_view>& comments) {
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

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Names and values are held with 31-bit sizes.
constexpr std::size_t kLargestFile = std::size_t{1} << 31;

// A header line has text after its ']' that the reader ignores (strict mode only).
void ReportIgnoredHeaderText(const IniFileImage& image, std::size_t lineNumber,
                             std::string_view rest) {
    if (!StrictChecksOn() || TrimBlanks(rest).empty()) return;
    StrictWarn(
        "\n[WARNING] File '%s', line %s: the text after ']' of the section header is ignored: "
        "'%s'",
        {image.fileName, std::to_string(lineNumber), rest});
}

// A parameter line that the reader drops without a warning of its own (strict mode only).
void ReportDroppedLine(const IniFileImage& image, std::size_t lineNumber, std::string_view why,
                       std::string_view line) {
    if (!StrictChecksOn()) return;
    StrictWarn("\n[WARNING] File '%s', line %s: the line is dropped, %s: '%s'",
               {image.fileName, std::to_string(lineNumber), why, line});
}

// The lines before the first section header. Settings there have no section to belong to, so
// they are kept as lines of their own; comments after the last of them stay with the first
// section, as comments before a header always do.
class Head {
public:
    void Add(std::string_view line, bool content) {
        lines_.push_back(line);
        if (!content) return;
        if (firstContent_ == kNone) firstContent_ = lines_.size() - 1;
        contentEnd_ = lines_.size();
    }

    // Moves the kept lines into the image, without an earlier converter stamp at their top,
    // and the comments after the last kept line into `comments`.
    void Finish(IniFileImage& image, std::vector<std::string_view>& comments) {
        if (firstContent_ != kNone) {
            std::vector<std::string_view> top(lines_.begin(), lines_.begin() + firstContent_);
            FilterStamp(top);
            image.leadingLines.assign(top.begin(), top.end());
            image.leadingLines.insert(image.leadingLines.end(), lines_.begin() + firstContent_,
                                      lines_.begin() + contentEnd_);
        }
        for (std::size_t i = contentEnd_; i < lines_.size(); ++i) {
            if (!lines_[i].empty() && lines_[i][0] == ';') comments.push_back(lines_[i]);
        }
        lines_.clear();
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::string_view> lines_;
    std::size_t firstContent_ = kNone;
    std::size_t contentEnd_ = 0;
};

}  // namespace

namespace {

// The encodings that a byte-order mark at the top of `text` names, when the converter cannot
// read them.
std::optional<std::string> UnreadableMark(std::string_view text) {
    struct Mark {
        std::string_view bytes;
        const char* encoding;
    };
    // UTF-32 LE first: its mark begins with the UTF-16 LE mark.
    static constexpr Mark kMarks[] = {
        {std::string_view("\xFF\xFE\0\0", 4), "UTF-32 (little-endian, with byte-order mark)"},
        {std::string_view("\0\0\xFE\xFF", 4), "UTF-32 (big-endian, with byte-order mark)"},
        {"\xFF\xFE", "UTF-16 (little-endian, with byte-order mark)"},
        {"\xFE\xFF", "UTF-16 (big-endian, with byte-order mark)"},
    };
    for (const Mark& mark : kMarks) {
        if (text.substr(0, mark.bytes.size()) == mark.bytes) return std::string(mark.encoding);
    }
    return std::nullopt;
}

constexpr const char* kNulBytes = "binary data or a wide-character encoding (it holds NUL bytes)";

bool HoldsNul(std::string_view text) {
    return !text.empty() && std::memchr(text.data(), '\0', text.size()) != nullptr;
}

}  // namespace

std::optional<std::string> UnreadableEncoding(std::string_view text) {
    if (std::optional<std::string> mark = UnreadableMark(text)) return mark;
    if (HoldsNul(text)) return std::string(kNulBytes);
    return std::nullopt;
}

namespace {

// The parameters of the section being read. Gathered here and handed to the section in one
// block when the section ends, sized by IniParametersImaging::CapacityFor: a large file
// wastes no doubling slack, and an action that adds a few settings to every section moves
// none of them.
class PendingParameters {
public:
    void Add(const ParameterImage& parameter) { parameters_.push_back(parameter); }
    void HandTo(IniSectionsImaging* section) {
        if (section != nullptr && !parameters_.empty()) {
            section->parameters.reserve(
                IniParametersImaging::CapacityFor(section->parameters.size() + parameters_.size()));
            section->parameters.insert(section->parameters.end(), parameters_.begin(),
                                       parameters_.end());
        }
        parameters_.clear();
    }

private:
    std::vector<ParameterImage> parameters_;
};

// Sections keep their comment lines as strings of their own.
std::vector<std::string> CommentStrings(const std::vector<std::string_view>& lines) {
    return std::vector<std::string>(lines.begin(), lines.end());
}

// Reads `text`, which `image` holds for its whole life, into `image`.
// A reader's warning, with the file and line after the text when `nameFile`.
void WarnAbout(const IniFileImage& image, bool nameFile, std::size_t lineNumber,
               std::string_view pattern, std::string_view text) {
    if (!nameFile) {
        Warn(pattern, {text});
        return;
    }
    Warn(std::string(pattern) + " (file '%s', line %s)",
         {text, image.fileName, std::to_string(lineNumber)});
}

void ParseHeldText(IniFileImage& image, std::string_view text, bool nameFile = false) {
    if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    std::vector<std::string_view> pendingComments;
    PendingParameters parameters;
    IniSectionsImaging* current = nullptr;  // where parameter lines go; none at first
    bool unnamedSection = false;            // current is none because of a "[]" header
    Head head;
    bool inHead = true;  // no section header accepted yet
    std::size_t lineNumber = 0;

    LineScanner lines(text);
    std::string_view line;
    std::size_t equals = 0;  // of the line: its first '=', or npos
    while (lines.Next(line, equals)) {
        ++lineNumber;
        if (line.empty()) {
            if (inHead) head.Add(line, false);
            continue;
        }
        if (line[0] == ';') {
            if (inHead) {
                head.Add(line, false);
            } else {
                pendingComments.push_back(line);
            }
            continue;
        }
        if (line[0] == '[') {
            const std::size_t close = line.find(']', 1);
            if (close == std::string_view::npos) {
                // The current section and the comments stay as they are.
                WarnAbout(image, nameFile, lineNumber, kMalformedHeaderWarning, line.substr(1));
                if (inHead) head.Add(line, true);
                continue;
            }
            ReportIgnoredHeaderText(image, lineNumber, line.substr(close + 1));
            if (inHead) {
                head.Finish(image, pendingComments);
                inHead = false;
            }
            parameters.HandTo(current);
            const std::string_view name = CleanName(line.substr(1, close - 1));
            // Filed at once when new, with one search of the map; its comments follow.
            IniSectionsImaging* section = image.AddSection(std::string(name));
            if (section == nullptr) {
                WarnAbout(image, nameFile, lineNumber, kRepeatedSectionWarning, name);
                current = nullptr;  // the lines of the repeated section are dropped
                unnamedSection = false;
                continue;
            }
            FilterStamp(pendingComments);
            const bool named = !name.empty();
            section->sectionImage.comments = CommentStrings(pendingComments);
            pendingComments.clear();
            // A section without a name is kept and written, but takes no parameters.
            current = named ? section : nullptr;
            unnamedSection = !named;
            continue;
        }

        if (inHead) {
            head.Add(line, !TrimBlanks(line).empty());
            continue;
        }
        const bool hasValue = equals != std::string_view::npos;
        const std::string_view name = CleanName(hasValue ? line.substr(0, equals) : line);
        // An indented "= value" continues the value above it (a blank line of it, for many
        // readers): it is kept, and written as it stands, like every indented line.
        const bool continuation =
            name.empty() && hasValue && IsBlank(static_cast<unsigned char>(line[0]));
        if ((name.empty() && !continuation) || current == nullptr) {
            // The comments wait for the next element.
            if (TrimBlanks(line).empty()) {
                // Blanks only: as good as an empty line.
            } else if (unnamedSection) {
                ReportDroppedLine(image, lineNumber, "as the section '[]' takes no settings", line);
            } else if (name.empty() && current != nullptr) {
                ReportDroppedLine(image, lineNumber, "as it has no setting name", line);
            }
            continue;
        }
        const std::string_view value = hasValue ? line.substr(equals + 1) : std::string_view();
        const std::int32_t id = image.TakeId();
        parameters.Add(image.MakeParameter(id, name, value, hasValue));
        if (!pendingComments.empty()) image.SetComments(id, std::move(pendingComments));
        pendingComments.clear();
    }
    parameters.HandTo(current);
    if (inHead) {
        head.Finish(image, pendingComments);
        // Comments that are the whole file begin with the stamp of an earlier conversion.
        if (image.leadingLines.empty()) FilterStamp(pendingComments);
    }
    image.trailingComments = CommentStrings(pendingComments);
}

}  // namespace

namespace {

TextEncoding EncodingOfText(std::string_view text, CodePage ansiCodePage) {
    TextEncoding encoding;
    encoding.codePage = ansiCodePage;
    if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
        encoding.form = TextForm::kUtf8;
        encoding.byteOrderMark = true;
    } else if (HasNonAscii(text) && IsValidUtf8(text)) {
        encoding.form = TextForm::kUtf8;
    }
    return encoding;
}

}  // namespace

void ParseIniText(IniFileImage& image, std::string_view text, CodePage ansiCodePage) {
    if (image.sections.empty()) image.SetEncoding(EncodingOfText(text, ansiCodePage));
    ParseHeldText(image, image.AdoptText(FileBytes(std::string(text))));
}

std::string ChangedWhileConvertedMessage(const std::string& path) {
    return "File \"" + path +
           "\" is not converted: another program changed it while it was converted. Nothing is "
           "written";
}

namespace {

// The text of a file with a UTF-16 byte-order mark as UTF-8, without the mark; nullopt when
// `contents` has no such mark. Raises the refusal of the file when it is not well-formed
// UTF-16 or holds the character NUL.
std::optional<std::string> Utf16Text(std::string_view contents, const std::string& path,
                                     TextEncoding& encoding) {
    const bool littleEndian = contents.substr(0, 2) == "\xFF\xFE";
    if (!littleEndian && contents.substr(0, 2) != "\xFE\xFF") return std::nullopt;
    // The UTF-32 little-endian mark begins with the UTF-16 one.
    if (contents.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4)) return std::nullopt;
    encoding.form = littleEndian ? TextForm::kUtf16Le : TextForm::kUtf16Be;
    encoding.byteOrderMark = true;
    std::string text;
    const char* why = nullptr;
    if (!Utf16ToUtf8(contents.substr(2), !littleEndian, text)) {
        why = "it is not well-formed UTF-16";
    } else if (HoldsNul(text)) {
        why = "it holds the character NUL (binary data)";
    }
    if (why != nullptr) {
        throw std::runtime_error("File \"" + path + "\" is not converted: its encoding is " +
                                 *UnreadableMark(contents) + ", but " + why +
                                 ". The file is left unchanged");
    }
    return text;
}

}  // namespace

void ReadIniFile(IniFileImage& image, const std::string& path) {
    ReadIniFile(image, path, IniReadOptions());
}

void ReadIniFile(IniFileImage& image, const std::string& path, const IniReadOptions& options) {
    FileBytes bytes;
    bool nul = false;  // looked for while each piece is fresh from the file
    const auto onPiece = [&nul](std::string_view piece) { nul = nul || HoldsNul(piece); };
    switch (ReadFileBytes(path, bytes, onPiece)) {
        case FileReadStatus::kOk:
            break;
        case FileReadStatus::kCannotOpen:
            throw std::runtime_error("Unable to open file \"" + path + "\"");
        case FileReadStatus::kCannotRead:
            throw std::runtime_error("Unable to read file \"" + path + "\"");
    }
    if (!bytes.Unchanged()) throw std::runtime_error(ChangedWhileConvertedMessage(path));
    const std::string_view contents = bytes.View();
    TextEncoding wide;
    if (std::optional<std::string> text = Utf16Text(contents, path, wide)) {
        if (text->size() >= kLargestFile) {
            throw std::runtime_error("File \"" + path +
                                     "\" is not converted: it is 2 GiB or larger, more than a "
                                     "settings file can be. The file is left unchanged");
        }
        image.fileName = path;
        image.SetEncoding(wide);
        ParseHeldText(image, image.AdoptText(FileBytes(std::move(*text))),
                      options.nameFileInWarnings);
        return;
    }
    std::optional<std::string> encoding = UnreadableMark(contents);
    if (!encoding && nul) encoding = kNulBytes;
    if (encoding) {
        throw std::runtime_error("File \"" + path + "\" is not converted: its encoding is " +
                                 *encoding +
                                 "; only single-byte and UTF-8 text files can be converted. "
                                 "The file is left unchanged");
    }
    if (contents.size() >= kLargestFile) {
        throw std::runtime_error("File \"" + path +
                                 "\" is not converted: it is 2 GiB or larger, more than a settings "
                                 "file can be. The file is left unchanged");
    }
    image.fileName = path;
    image.SetEncoding(EncodingOfText(contents, options.ansiCodePage));
    ParseHeldText(image, image.AdoptText(std::move(bytes)), options.nameFileInWarnings);
}

}  // namespace morvane
