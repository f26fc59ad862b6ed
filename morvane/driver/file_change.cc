/*
 * Decides whether a converted text differs from its original, and can give the difference as a
 * unified diff, without holding either text whole while they agree. The converted text is pushed
 * in pieces through AddConverted; its completed lines are compared with lines pulled from the
 * original's reader. A leading UTF-8 byte order mark and the three stamp lines are dropped on both
 * sides first. From the first difference on, the work either stops or, when a diff is wanted,
 * collects the rest of both texts. Finish has to follow the last piece, and Diff comes after
 * Finish.
 */
#include "morvane/driver/file_change.h"

#include <utility>

#include "morvane/driver/unified_diff.h"

namespace morvane {

namespace {

// Has to equal the written stamp letter for letter; otherwise the stamp is compared as ordinary
// text and a new conversion time alone counts as a change.
constexpr std::string_view kStampPrefix = "; The date and time to convert a settings file: ";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kPiece = std::size_t{256} << 10;
// Shared by the equal lines kept before the first change, the common lines left after the last
// one, and the call of UnifiedDiff, which have to agree.
constexpr std::size_t kContextLines = 3;

std::string_view WithoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool IsDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The three lines the writer puts on top of every file it writes.
template <typename Lines>
bool IsStamp(const Lines& lines) {
    // With the prefix removed, a middle line ending in "20240102/030405" passes; "20240102/" does
    // not, since IsDigits refuses an empty part.
    if (lines.size() != 3) return false;
    if (WithoutCarriageReturn(lines[0]) != ";" || WithoutCarriageReturn(lines[2]) != ";") {
        return false;
    }
    std::string_view date = WithoutCarriageReturn(lines[1]);
    if (!date.starts_with(kStampPrefix)) return false;
    date.remove_prefix(kStampPrefix.size());
    const std::size_t slash = date.find('/');
    return slash != std::string_view::npos && IsDigits(date.substr(0, slash)) &&
           IsDigits(date.substr(slash + 1));
}

void AppendLine(std::string& text, std::string_view line) {
    text.append(line);
    text += '\n';
}

// The start of the last line of text[0, end) (SplitLines' lines: a "\n" ends a line and is
// not part of it; text after the last "\n" is a line of its own). `end` > 0.
std::size_t LineStart(std::string_view text, std::size_t end) {
    const std::size_t stop = text[end - 1] == '\n' ? end - 1 : end;
    // Without the test for 0, stop - 1 would wrap round and rfind would search the whole text. For
    // "a\nb\n" and end 4, stop is 3, the feed is found at 1 and the result is 2.
    const std::size_t feed = stop == 0 ? std::string_view::npos : text.rfind('\n', stop - 1);
    return feed == std::string_view::npos ? 0 : feed + 1;
}

// The line of text[start, end) without its "\n".
std::string_view LineAt(std::string_view text, std::size_t start, std::size_t end) {
    if (text[end - 1] == '\n') --end;
    return text.substr(start, end - start);
}

}  // namespace

FileChange::FileChange(Reader readOriginal, bool wantDiff)
    : read_(std::move(readOriginal)), wantDiff_(wantDiff) {}

// Appends up to one piece to `into`. A short read is not the end; only a read of 0 bytes sets
// originalEnd_.
std::size_t FileChange::ReadOriginal(std::string& into) {
    const std::size_t size = into.size();
    into.resize(size + kPiece);
    const std::size_t got = read_(into.data() + size, kPiece);
    into.resize(size + got);
    if (got == 0) originalEnd_ = true;
    return got;
}

// The line is a view into buffer_, valid until the next call, which may erase or refill the
// buffer. A final "\n" opens no further line, so "a" and "a\n" both give the single line "a".
bool FileChange::RawOriginalLine(std::string_view& line) {
    for (;;) {
        const std::size_t end = buffer_.find('\n', pos_);
        bool complete = end != std::string::npos;
        if (complete || originalEnd_) {
            if (!complete && pos_ == buffer_.size()) return false;
            const std::size_t stop = complete ? end : buffer_.size();
            line = std::string_view(buffer_).substr(pos_, stop - pos_);
            pos_ = complete ? end + 1 : stop;
            if (originalFirstLine_) {
                originalFirstLine_ = false;
                if (line.starts_with(kUtf8ByteOrderMark)) {
                    line.remove_prefix(kUtf8ByteOrderMark.size());
                    // A mark alone is an empty text, not an empty line.
                    if (!complete && line.empty()) return false;
                }
            }
            return true;
        }
        // No whole line is left: the consumed part goes, the unfinished line moves to the front
        // and the next piece is added behind it.
        buffer_.erase(0, pos_);
        pos_ = 0;
        ReadOriginal(buffer_);
    }
}

// The first call reads up to three lines ahead to recognise a stamp. If they are none, they are
// handed out again, in order, before reading goes on.
bool FileChange::NextOriginal(std::string_view& line) {
    if (!originalStarted_) {
        originalStarted_ = true;
        std::string_view first;
        while (originalHead_.size() < 3 && RawOriginalLine(first))
            originalHead_.emplace_back(first);
        if (IsStamp(originalHead_)) originalHead_.clear();
    }
    if (!originalHead_.empty()) {
        // Moved into a member so that the returned view outlives pop_front.
        originalLine_ = std::move(originalHead_.front());
        originalHead_.pop_front();
        line = originalLine_;
        return true;
    }
    return RawOriginalLine(line);
}

// Either pointer may be null, when that side has run out of lines. The original's remainder is put
// together in reading order: the current line, the lines read ahead, the unread buffer, then the
// reader's rest. The current line may be a view into buffer_, so it is copied before the buffer is
// emptied.
void FileChange::StartDiff(const std::string_view* original, const std::string_view* converted) {
    differ_ = true;
    if (!wantDiff_) return;
    if (original != nullptr) AppendLine(originalRest_, *original);
    for (const std::string& line : originalHead_) AppendLine(originalRest_, line);
    originalHead_.clear();
    originalRest_.append(buffer_, pos_);
    buffer_ = std::string();
    pos_ = 0;
    while (!originalEnd_) ReadOriginal(originalRest_);
    if (converted != nullptr) AppendLine(convertedRest_, *converted);
}

void FileChange::Compare(std::string_view line) {
    if (differ_) {
        if (wantDiff_) AppendLine(convertedRest_, line);
        return;
    }
    std::string_view original;
    if (!NextOriginal(original)) {
        StartDiff(nullptr, &line);
        return;
    }
    // Lines are compared with their "\r", so a changed line ending is a difference.
    if (original != line) {
        StartDiff(&original, &line);
        return;
    }
    ++equalLines_;
    if (!wantDiff_) return;
    context_.emplace_back(line);
    if (context_.size() > kContextLines) context_.pop_front();
}

// Holds back the first three lines until IsStamp can judge them; a stamp is dropped, other lines
// are then compared in their order.
void FileChange::TakeConvertedLine(std::string_view line) {
    if (!convertedStarted_) {
        convertedStarted_ = true;
        if (line.starts_with(kUtf8ByteOrderMark)) line.remove_prefix(kUtf8ByteOrderMark.size());
    }
    if (convertedDecided_) {
        Compare(line);
        return;
    }
    convertedHead_.emplace_back(line);
    if (convertedHead_.size() < 3) return;
    convertedDecided_ = true;
    if (!IsStamp(convertedHead_)) {
        for (const std::string& head : convertedHead_) Compare(head);
    }
    convertedHead_.clear();
}

// Returns false once a difference is known and no diff is wanted, so the caller may stop. Pieces
// can break anywhere: after "ab" and "c\nd" the line "abc" has been taken and carry_ holds "d".
bool FileChange::AddConverted(std::string_view piece) {
    while (!(differ_ && !wantDiff_)) {
        const std::size_t end = piece.find('\n');
        if (end == std::string_view::npos) {
            carry_.append(piece);
            break;
        }
        if (carry_.empty()) {
            TakeConvertedLine(piece.substr(0, end));
        } else {
            carry_.append(piece.substr(0, end));
            TakeConvertedLine(carry_);
            carry_.clear();
        }
        piece.remove_prefix(end + 1);
    }
    return !(differ_ && !wantDiff_);
}

// Takes the last line if it had no "\n", then compares the held lines of a text shorter than three
// lines, which cannot be a stamp.
bool FileChange::Finish() {
    if (differ_ && !wantDiff_) return true;
    if (!carry_.empty()) {
        // A mark alone is an empty text, not an empty line.
        if (convertedStarted_ || carry_ != kUtf8ByteOrderMark) TakeConvertedLine(carry_);
        carry_.clear();
    }
    if (!convertedDecided_) {
        convertedDecided_ = true;
        for (const std::string& head : convertedHead_) Compare(head);
        convertedHead_.clear();
    }
    std::string_view original;
    // Original lines left over after the converted text's end are a difference too.
    if (!differ_ && NextOriginal(original)) StartDiff(&original, nullptr);
    return differ_;
}

std::string FileChange::Diff(std::string_view oldName, std::string_view newName) const {
    if (!differ_ || !wantDiff_) return std::string();
    // The common end of the two texts is cut here, but for the lines of context after the
    // last change, so that only the changed middle is split into lines.
    std::string_view before = originalRest_;
    std::string_view after = convertedRest_;
    std::size_t tail = 0;
    // Walks back from both ends while the lines match; `tail` counts them.
    for (std::size_t b = before.size(), a = after.size(); b > 0 && a > 0; ++tail) {
        const std::size_t bs = LineStart(before, b);
        const std::size_t as = LineStart(after, a);
        if (LineAt(before, bs, b) != LineAt(after, as, a)) break;
        b = bs;
        a = as;
    }
    // With 5 common lines at the end, 2 are cut and 3 stay as context.
    for (std::size_t cut = tail > kContextLines ? tail - kContextLines : 0; cut > 0; --cut) {
        before = before.substr(0, LineStart(before, before.size()));
        after = after.substr(0, LineStart(after, after.size()));
    }
    std::vector<std::string_view> oldLines(context_.begin(), context_.end());
    std::vector<std::string_view> newLines(context_.begin(), context_.end());
    AppendLines(before, oldLines);
    AppendLines(after, newLines);
    // The last argument is the number of equal lines before the context: after 10 equal lines
    // context_ holds 3, so 7. It cannot go below zero, as context_ never holds more than
    // equalLines_. Dropped stamp lines are not counted.
    return UnifiedDiff(oldLines, newLines, oldName, newName, static_cast<int>(kContextLines),
                       equalLines_ - context_.size());
}

// Runs both texts through FileChange in memory; the result is empty when they do not differ.
std::string ChangeOf(std::string_view before, std::string_view after, std::string_view oldName,
                     std::string_view newName) {
    FileChange change(
        [before](char* buffer, std::size_t size) mutable {
            // copy gives at most what is left, so an exhausted text returns 0, which ReadOriginal
            // takes as the end.
            const std::size_t got = before.copy(buffer, size);
            before.remove_prefix(got);
            return got;
        },
        true);
    change.AddConverted(after);
    change.Finish();
    return change.Diff(oldName, newName);
}

}  // namespace morvane
