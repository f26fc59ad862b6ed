#include "morvane/driver/file_change.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "morvane/driver/text_lines.h"
#include "morvane/driver/unified_diff.h"

namespace morvane {

namespace {

constexpr std::string_view kStampPrefix = "; The date and time to convert a settings file: ";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kPiece = std::size_t{256} << 10;
constexpr std::size_t kContextLines = 3;
// Bytes kept from the end of each text beyond its first kept lines: enough for the common end
// after a change near the end; a longer one is found by other means.
constexpr std::size_t kLastBytes = std::size_t{256} << 10;

// Lines of the rests that pair up equal, beyond which the early search is not tried.
constexpr std::size_t kEqualRunEnds = 10000;

// A 64-bit hash of a line, eight bytes at a time.
std::uint64_t HashLine(std::string_view line) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    std::uint64_t hash = line.size() * kMultiplier;
    std::size_t at = 0;
    for (; at + 8 <= line.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + at, 8);
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    }
    std::uint64_t word = 0;
    if (at < line.size()) std::memcpy(&word, line.data() + at, line.size() - at);
    hash = (hash ^ word) * kMultiplier;
    // The last mixing of splitmix64, so that every byte reaches every bit.
    hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9u;
    hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBu;
    return hash ^ (hash >> 31);
}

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

// The first `count` lines of `text`, whose every line ends with "\n" (all of it if it has
// fewer).
std::string_view FirstLines(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (; count > 0 && end < text.size(); --count) {
        const std::size_t feed = text.find('\n', end);
        if (feed == std::string_view::npos) return text;
        end = feed + 1;
    }
    return text.substr(0, end);
}

// A diff handed on in pieces of about kPiece bytes, each cut after the line feed that starts
// a line, so that the "\r" ending the line before stays with it.
class PieceWriter {
public:
    explicit PieceWriter(const std::function<void(std::string_view)>& out) : out_(out) {
        buffer_.reserve(kPiece + 256);
    }
    void Text(std::string_view text) { buffer_.append(text); }
    void LineStart(char marker) {
        buffer_ += '\n';
        if (buffer_.size() >= kPiece) {
            out_(buffer_);
            buffer_.clear();
        }
        buffer_ += marker;
    }
    void Line(char marker, std::string_view line) {
        LineStart(marker);
        buffer_.append(line);
    }
    void Finish() {
        if (!buffer_.empty()) out_(buffer_);
        buffer_.clear();
    }

private:
    const std::function<void(std::string_view)>& out_;
    std::string buffer_;
};

// Lines [from, to) of a text to a PieceWriter, those before `switchAt` after `before`, the
// others after `after`; the lines come one by one (Line) or as bytes (Raw: from the start
// of a line on, the text's own line feeds).
class LineCopier {
public:
    LineCopier(PieceWriter& writer, std::size_t from, std::size_t switchAt, std::size_t to,
               char before, char after)
        : writer_(writer),
          from_(from),
          switchAt_(switchAt),
          to_(to),
          before_(before),
          after_(after) {}
    bool Done() const { return seen_ >= to_; }
    // False once the last line wanted is out.
    bool Line(std::string_view line) {
        if (seen_ >= from_) writer_.Line(Marker(), line);
        return ++seen_ < to_;
    }
    bool Raw(std::string_view bytes) {
        while (!bytes.empty() && seen_ < to_) {
            const void* feed = std::memchr(bytes.data(), '\n', bytes.size());
            const std::size_t size =
                feed == nullptr
                    ? bytes.size()
                    : static_cast<std::size_t>(static_cast<const char*>(feed) - bytes.data());
            if (seen_ >= from_) {
                if (!inLine_) writer_.LineStart(Marker());
                writer_.Text(bytes.substr(0, size));
            }
            if (feed == nullptr) {
                inLine_ = true;
                break;
            }
            inLine_ = false;
            ++seen_;
            bytes.remove_prefix(size + 1);
        }
        return seen_ < to_;
    }
    // The text ended: a last line without its "\n" is a line too.
    void Finish() {
        if (inLine_) ++seen_;
        inLine_ = false;
    }

private:
    char Marker() const { return seen_ < switchAt_ ? before_ : after_; }
    PieceWriter& writer_;
    std::size_t from_;
    std::size_t switchAt_;
    std::size_t to_;
    char before_;
    char after_;
    std::size_t seen_ = 0;
    bool inLine_ = false;  // Raw is within a line it has begun
};

}  // namespace

bool FileChange::OriginalLines::RawLine(std::string_view& line) {
    for (;;) {
        const std::size_t end = text_.find('\n', pos_);
        const bool complete = end != std::string_view::npos;
        if (complete || end_) {
            if (!complete && pos_ == text_.size()) return false;
            const std::size_t stop = complete ? end : text_.size();
            line = text_.substr(pos_, stop - pos_);
            rawAt_ = dropped_ + pos_;
            pos_ = complete ? end + 1 : stop;
            if (firstLine_) {
                firstLine_ = false;
                if (line.starts_with(kUtf8ByteOrderMark)) {
                    line.remove_prefix(kUtf8ByteOrderMark.size());
                    rawAt_ += kUtf8ByteOrderMark.size();
                    // A mark alone is an empty text, not an empty line.
                    if (!complete && line.empty()) return false;
                }
            }
            return true;
        }
        ReadMore();
    }
}

bool FileChange::OriginalLines::ReadMore() {
    if (end_) return false;
    buffer_.erase(0, pos_);
    dropped_ += pos_;
    pos_ = 0;
    const std::size_t size = buffer_.size();
    buffer_.resize(size + kPiece);
    const std::size_t got = read_(buffer_.data() + size, kPiece);
    buffer_.resize(size + got);
    text_ = buffer_;
    if (got == 0) end_ = true;
    return got > 0;
}

bool FileChange::OriginalLines::Next(std::string_view& line) {
    if (!started_) {
        started_ = true;
        std::string_view first;
        while (head_.size() < 3 && RawLine(first)) {
            head_.emplace_back(first);
            headAt_.push_back(rawAt_);
        }
        if (IsStamp(head_)) {
            head_.clear();
            headAt_.clear();
        }
    }
    if (!head_.empty()) {
        line_ = std::move(head_.front());
        head_.pop_front();
        lineAt_ = headAt_.front();
        headAt_.pop_front();
        line = line_;
        return true;
    }
    if (!RawLine(line)) return false;
    lineAt_ = rawAt_;
    return true;
}

bool FileChange::ConvertedLines::Take(std::string_view line) {
    if (!started_) {
        started_ = true;
        if (line.starts_with(kUtf8ByteOrderMark)) line.remove_prefix(kUtf8ByteOrderMark.size());
    }
    if (decided_) {
        stopped_ = !take_(line);
        return !stopped_;
    }
    head_.emplace_back(line);
    if (head_.size() < 3) return true;
    decided_ = true;
    if (!IsStamp(head_)) {
        for (const std::string& head : head_) {
            if (!take_(head)) {
                stopped_ = true;
                break;
            }
        }
    }
    head_.clear();
    return !stopped_;
}

bool FileChange::ConvertedLines::Add(std::string_view piece) {
    while (!stopped_) {
        const std::size_t end = piece.find('\n');
        if (end == std::string_view::npos) {
            carry_.append(piece);
            break;
        }
        if (carry_.empty()) {
            Take(piece.substr(0, end));
        } else {
            carry_.append(piece.substr(0, end));
            Take(carry_);
            carry_.clear();
        }
        piece.remove_prefix(end + 1);
    }
    return !stopped_;
}

void FileChange::ConvertedLines::Finish() {
    if (stopped_) return;
    if (!carry_.empty()) {
        // A mark alone is an empty text, not an empty line.
        if (started_ || carry_ != kUtf8ByteOrderMark) Take(carry_);
        carry_.clear();
    }
    if (!decided_) {
        decided_ = true;
        for (const std::string& head : head_) {
            if (stopped_ || !take_(head)) {
                stopped_ = true;
                break;
            }
        }
        head_.clear();
    }
}

FileChange::FileChange(Reader readOriginal, bool wantDiff)
    : wantDiff_(wantDiff),
      original_(std::move(readOriginal)),
      converted_([this](std::string_view line) { return Compare(line); }) {}

FileChange::FileChange(Reader readOriginal, Sources again, std::size_t keepBytes)
    : wantDiff_(true),
      again_(std::move(again)),
      keepBytes_(keepBytes),
      original_(FirstReading(readOriginal, again_)),
      converted_([this](std::string_view line) { return Compare(line); }) {}

FileChange::OriginalLines FileChange::FirstReading(Reader& read, const Sources& again) {
    if (again.originalText) return OriginalLines(*again.originalText);
    return OriginalLines(std::move(read));
}

FileChange::OriginalLines FileChange::OriginalAgain() const {
    if (again_.originalText) return OriginalLines(*again_.originalText);
    return OriginalLines(again_.original());
}

std::size_t FileChange::ContextLines() const { return std::min(equalLines_, kContextLines); }

namespace {

// Keeps the last bytes of a rest's lines beyond its first ones.
template <typename Rest>
void KeepLast(Rest& rest, std::string_view lines) {
    if (rest.lastOff) return;
    if (lines.size() >= kLastBytes) {
        // Enough on their own: what was kept before goes.
        rest.last.assign(lines.substr(lines.size() - std::min(lines.size(), 2 * kLastBytes)));
        rest.lastCut = true;
        return;
    }
    if (rest.last.capacity() < 2 * kLastBytes) rest.last.reserve(2 * kLastBytes + kPiece);
    rest.last.append(lines);
    if (rest.last.size() > 2 * kLastBytes) {
        rest.last.erase(0, rest.last.size() - kLastBytes);
        rest.lastCut = true;
    }
}

// Keeps `count` lines of a text's rest, each ending with "\n" in `lines`: among the first
// ones while they fit in `keepBytes`, then among the last ones.
template <typename Rest>
void KeepLines(Rest& rest, std::string_view lines, std::size_t count, std::size_t keepBytes) {
    rest.lines += count;
    if (rest.whole) {
        const std::size_t room = keepBytes - rest.kept.size();
        if (lines.size() <= room) {
            rest.kept.append(lines);
            rest.keptLines += count;
            return;
        }
        const std::size_t fit = room == 0 ? std::string_view::npos : lines.rfind('\n', room - 1);
        if (fit != std::string_view::npos) {
            const std::string_view kept = lines.substr(0, fit + 1);
            rest.kept.append(kept);
            rest.keptLines += CountLines(kept);
            lines.remove_prefix(fit + 1);
        }
        rest.whole = false;
    }
    KeepLast(rest, lines);
}

template <typename Rest>
void KeepLine(Rest& rest, std::string_view line, std::size_t keepBytes) {
    ++rest.lines;
    if (rest.whole) {
        if (line.size() < keepBytes - rest.kept.size()) {
            AppendLine(rest.kept, line);
            ++rest.keptLines;
            return;
        }
        rest.whole = false;
    }
    KeepLast(rest, line);
    KeepLast(rest, "\n");
}

// The lines of a rest's last bytes (without the first when lines before it were dropped: it
// may be part of one).
template <typename Rest>
std::vector<std::string_view> LastLinesOf(const Rest& rest) {
    std::string_view text = rest.last;
    if (rest.lastCut) {
        const std::size_t feed = text.find('\n');
        text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    }
    return SplitLines(text);
}

// The line `back` lines before the end of a rest (0: the last), when it was kept. `kept` gets
// the first kept lines when they are first needed.
template <typename Rest>
bool LineFromEnd(const Rest& rest, std::vector<std::string_view>& kept,
                 const std::vector<std::string_view>& last, std::size_t back,
                 std::string_view& line) {
    const std::size_t beyond = rest.lines - rest.keptLines;
    if (back < beyond) {
        if (back >= last.size()) return false;
        line = last[last.size() - 1 - back];
        return true;
    }
    if (kept.empty()) kept = SplitLines(rest.kept);
    line = kept[rest.keptLines - 1 - (back - beyond)];
    return true;
}

}  // namespace

void FileChange::KeepOriginal(std::string_view line) { KeepLine(originalRest_, line, keepBytes_); }

void FileChange::KeepConverted(std::string_view line) {
    KeepLine(convertedRest_, line, keepBytes_);
}

// `original`: the original's first differing line, the one its reader gave last, or nullptr
// when it ended; `converted`: the converted text's, or nullptr.
void FileChange::StartDiff(const std::string_view* original, const std::string_view* converted) {
    differ_ = true;
    if (!wantDiff_) return;
    if (keepBytes_ != std::numeric_limits<std::size_t>::max()) {
        originalRest_.kept.reserve(keepBytes_);
        convertedRest_.kept.reserve(keepBytes_);
    }
    if (original != nullptr) KeepOriginal(*original);
    if (converted != nullptr) KeepConverted(*converted);
    equalRun_ = 0;
    if (again_.originalText) {
        const std::string_view text = *again_.originalText;
        map_ = std::make_unique<RestMap>(text.substr(
            original != nullptr ? std::min(original_.LineAt(), text.size()) : text.size()));
        originalRest_.lastOff = convertedRest_.lastOff = true;
        originalRest_.lastCut = convertedRest_.lastCut = true;
        if (converted != nullptr) MapConverted(*converted);
    }
}

void FileChange::MapConverted(std::string_view line) {
    map_->Add(line);
    if (map_->Lost()) DropMap();
}

// The map gave up or is of no more use: the rests' last bytes are kept from here on.
void FileChange::DropMap() {
    map_.reset();
    originalRest_.lastOff = convertedRest_.lastOff = false;
}

bool FileChange::Compare(std::string_view line) {
    if (counting_) {
        KeepConverted(line);
        return true;
    }
    if (differ_) {
        if (!wantDiff_) return false;
        // Line i of the converted rest is set against line i of the original's.
        KeepConverted(line);
        if (map_) MapConverted(line);
        std::string_view original;
        if (original_.Next(original)) {
            equalRun_ = original == line ? equalRun_ + 1 : 0;
            KeepOriginal(original);
        } else {
            equalRun_ = 0;
        }
        return true;
    }
    std::string_view original;
    if (!original_.Next(original)) {
        StartDiff(nullptr, &line);
        return wantDiff_;
    }
    if (original != line) {
        StartDiff(&original, &line);
        return wantDiff_;
    }
    if (wantDiff_) context_[equalLines_ % kContextLines].assign(line);
    ++equalLines_;
    return true;
}

// While the texts are equal (before the first difference, or, after it, lines set against
// the lines of the same number), whole lines are compared as bytes, many at a time.
bool FileChange::AddConverted(std::string_view piece) {
    if (converted_.Carrying()) {
        const std::size_t feed = piece.find('\n');
        if (feed == std::string_view::npos) return converted_.Add(piece);
        if (!converted_.Add(piece.substr(0, feed + 1))) return false;
        piece.remove_prefix(feed + 1);
    }
    // While the map holds, its own search tells.
    if (differ_ && wantDiff_ && !probed_ && !map_ && !originalRest_.whole &&
        !convertedRest_.whole) {
        ProbeEarly();
    }
    if (counting_ && converted_.Steady()) {
        CountConverted(piece);
        return true;
    }
    if (converted_.Steady() && original_.Steady() && (!differ_ || wantDiff_)) {
        for (std::size_t size = 0; size != piece.size();) {
            size = piece.size();
            piece = CompareQuickly(piece);
            if (map_) piece = FollowMap(piece);
        }
    }
    return converted_.Add(piece);
}

// Takes the whole lines at the start of `piece` that the map finds where it looks first, when
// the texts do not pair up line for line (lines were added or removed before): as many of the
// original's lines are set against them without comparing.
std::string_view FileChange::FollowMap(std::string_view piece) {
    std::size_t count = 0;
    const std::string_view lines = map_->Follow(piece, count);
    if (count == 0) return piece;
    KeepLines(convertedRest_, lines, count, keepBytes_);
    PassOriginal(count);
    equalRun_ = 0;
    pairsUnknown_ = true;
    return piece.substr(lines.size());
}

// Passes the original's next `count` lines (fewer at its end), keeping them in its rest.
void FileChange::PassOriginal(std::size_t count) {
    while (count > 0) {
        const std::string_view ahead = original_.Ahead();
        std::size_t lines = 0;
        const std::size_t end = SkipLines(ahead, count, lines);
        if (lines > 0) {
            KeepLines(originalRest_, ahead.substr(0, end), lines, keepBytes_);
            original_.Skip(end);
            count -= lines;
        } else if (!original_.ReadMore()) {
            // At its end: a last line without a line feed, if any.
            std::string_view line;
            if (original_.Next(line)) KeepOriginal(line);
            return;
        }
    }
}

// The search on the first kept lines, as if the changed middle went on beyond them: when it
// needs more differences than UnifiedDiff searches, so does the search on the whole middle
// if it does go on beyond them (DecidePlan checks that), and the rest need not be compared.
void FileChange::ProbeEarly() {
    probed_ = true;
    // Texts that agree again line for line over many lines have most likely reached their
    // common end: the search would only confirm a few differences.
    if (!again_.converted || equalRun_ >= kEqualRunEnds) return;
    std::vector<std::string_view> keptA;
    std::vector<std::string_view> keptB;
    keptA.reserve(originalRest_.keptLines + 1);
    keptB.reserve(convertedRest_.keptLines + 1);
    AppendLines(originalRest_.kept, keptA);
    AppendLines(convertedRest_.kept, keptB);
    counting_ = ProbeDiffSearch(keptA.data(), keptA.size(), keptA.size() + kMostDiffDifferences + 2,
                                keptB.data(), keptB.size(),
                                keptB.size() + kMostDiffDifferences + 2) == DiffSearch::kBeyond;
    if (counting_) DropMap();
}

// A piece of the converted text in counting mode: its lines counted, its bytes kept as the
// rest's end.
void FileChange::CountConverted(std::string_view piece) {
    if (piece.empty()) return;
    convertedRest_.lines += CountLines(piece);
    KeepLast(convertedRest_, piece);
    convertedOpen_ = piece.back() != '\n';
}

// The original's lines after those set against converted lines, in counting mode.
void FileChange::CountOriginalRest() {
    std::string_view line;
    while (!original_.Steady() && original_.Next(line)) KeepOriginal(line);
    if (!original_.Steady()) return;
    bool open = false;
    do {
        const std::string_view ahead = original_.Ahead();
        if (ahead.empty()) continue;
        originalRest_.lines += CountLines(ahead);
        KeepLast(originalRest_, ahead);
        open = ahead.back() != '\n';
        original_.Skip(ahead.size());
    } while (original_.ReadMore());
    if (open) ++originalRest_.lines;
}

// Takes the equal whole lines at the start of `piece` and returns the rest.
std::string_view FileChange::CompareQuickly(std::string_view piece) {
    while (!piece.empty()) {
        const std::string_view ahead = original_.Ahead();
        const std::size_t size = std::min(piece.size(), ahead.size());
        const std::size_t same = CommonLength(piece.data(), ahead.data(), size);
        const std::size_t feed = piece.substr(0, same).rfind('\n');
        if (feed == std::string_view::npos) {
            // Equal as far as the original was read: read more of it and look again.
            if (same == ahead.size() && same < piece.size() && original_.ReadMore()) continue;
            break;
        }
        const std::string_view lines = piece.substr(0, feed + 1);
        TakeEqualLines(lines, CountLines(lines));
        original_.Skip(lines.size());
        piece.remove_prefix(lines.size());
    }
    return piece;
}

// `count` lines, each ending with "\n" in `lines`, equal in both texts.
void FileChange::TakeEqualLines(std::string_view lines, std::size_t count) {
    if (differ_) {
        equalRun_ += count;
        KeepLines(originalRest_, lines, count, keepBytes_);
        KeepLines(convertedRest_, lines, count, keepBytes_);
        if (map_) {
            map_->AddPaired(lines, count);
            if (map_->Lost()) DropMap();
        }
        return;
    }
    if (wantDiff_) {
        // The last lines of them are the context of a difference that may follow.
        std::size_t end = lines.size() - 1;  // the "\n" of the last line
        const std::size_t take = std::min(count, kContextLines);
        for (std::size_t i = 0; i < take; ++i) {
            const std::size_t feed = end == 0 ? std::string_view::npos : lines.rfind('\n', end - 1);
            const std::size_t start = feed == std::string_view::npos ? 0 : feed + 1;
            context_[(equalLines_ + count - 1 - i) % kContextLines].assign(
                lines.substr(start, end - start));
            if (start == 0) break;
            end = start - 1;
        }
    }
    equalLines_ += count;
}

bool FileChange::Finish() {
    converted_.Finish();
    if (differ_ && !wantDiff_) return true;
    std::string_view original;
    if (!differ_ && original_.Next(original)) StartDiff(&original, nullptr);
    if (!differ_) return false;
    if (counting_) {
        if (convertedOpen_) ++convertedRest_.lines;
        CountOriginalRest();
    } else {
        while (original_.Next(original)) {
            KeepOriginal(original);
            equalRun_ = 0;
        }
    }
    DecidePlan();
    return true;
}

// The common end of the rests is found among their kept lines, or, when it is longer than
// those, from the run of equal lines at the end (texts of as many lines pair up line by line)
// or by reading both again. Then the changed middle between the first difference and the
// common end is either among the kept lines, or known (from its first lines) to need more
// differences than the diff searches, or read again whole.
void FileChange::DecidePlan() {
    const Rest& a = originalRest_;
    const Rest& b = convertedRest_;
    std::vector<std::string_view> keptA;
    std::vector<std::string_view> keptB;
    std::size_t tail = 0;
    bool known = true;
    {
        const std::vector<std::string_view> lastA = LastLinesOf(a);
        const std::vector<std::string_view> lastB = LastLinesOf(b);
        for (const std::size_t most = std::min(a.lines, b.lines); tail < most; ++tail) {
            std::string_view x;
            std::string_view y;
            if (!LineFromEnd(a, keptA, lastA, tail, x) || !LineFromEnd(b, keptB, lastB, tail, y)) {
                known = false;
                break;
            }
            if (x != y) break;
        }
    }
    if (map_ && map_->Lines() != b.lines) DropMap();
    if (!known) {
        tail = a.lines == b.lines && !counting_ && !pairsUnknown_ ? equalRun_
               : map_                                             ? map_->CommonEnd(a.lines)
                                                                  : CommonTailAgain();
    }
    tail_ = tail;
    middleOld_ = a.lines - tail;
    middleNew_ = b.lines - tail;
    const std::size_t after = std::min(tail, kContextLines);
    if (middleOld_ + after <= a.keptLines && middleNew_ + after <= b.keptLines) {
        plan_ = Plan::kKept;
        map_.reset();
        return;
    }
    // The early search holds if the middle goes on beyond the lines it looked at (at most one
    // past the kept ones).
    const bool beyond = counting_ && middleOld_ > a.keptLines + 1 && middleNew_ > b.keptLines + 1 &&
                        middleOld_ + middleNew_ >= static_cast<std::size_t>(kMostDiffDifferences);
    if (map_) {
        // The search on the map tells whether it needs more differences than UnifiedDiff's.
        plan_ = Plan::kKeepMiddle;
        originalRest_ = Rest();
        convertedRest_ = Rest();
        return;
    }
    if (!beyond) {
        if (keptA.empty()) keptA = SplitLines(a.kept);
        if (keptB.empty()) keptB = SplitLines(b.kept);
    }
    plan_ = beyond || ProbeDiffSearch(keptA.data(), keptA.size(), middleOld_, keptB.data(),
                                      keptB.size(), middleNew_) == DiffSearch::kBeyond
                ? Plan::kStreamMiddle
                : Plan::kKeepMiddle;
    // Nothing kept is needed any more: the diff reads the texts again.
    originalRest_ = Rest();
    convertedRest_ = Rest();
}

std::size_t FileChange::CommonTailAgain() const {
    const std::size_t n = originalRest_.lines;
    const std::size_t m = convertedRest_.lines;
    OriginalLines original = OriginalAgain();
    std::string_view line;
    // Line j of the converted rest is set against line j + n - m of the original's.
    for (std::size_t skip = equalLines_ + (n > m ? n - m : 0); skip > 0; --skip) {
        if (!original.Next(line)) return 0;
    }
    const std::size_t skipConverted = equalLines_ + (m > n ? m - n : 0);
    std::size_t seen = 0;
    std::size_t run = 0;
    ConvertedLines converted([&](std::string_view convertedLine) {
        if (seen++ < skipConverted) return true;
        std::string_view originalLine;
        if (!original.Next(originalLine)) return false;
        run = originalLine == convertedLine ? run + 1 : 0;
        return true;
    });
    again_.converted([&converted](std::string_view piece) { return converted.Add(piece); });
    converted.Finish();
    return std::min(run, std::min(n, m));
}

void FileChange::ReadMiddlesAgain(std::size_t oldCount, std::size_t newCount, std::string& original,
                                  std::string& converted) const {
    OriginalLines originalLines = OriginalAgain();
    std::string_view line;
    for (std::size_t i = 0; i < equalLines_ + oldCount && originalLines.Next(line); ++i) {
        if (i >= equalLines_) AppendLine(original, line);
    }
    if (newCount == 0) return;
    std::size_t seen = 0;
    ConvertedLines convertedLines([&](std::string_view convertedLine) {
        if (seen >= equalLines_) AppendLine(converted, convertedLine);
        return ++seen < equalLines_ + newCount;
    });
    again_.converted(
        [&convertedLines](std::string_view piece) { return convertedLines.Add(piece); });
    convertedLines.Finish();
}

// The hashes of the changed middle's lines of both texts, read again.
void FileChange::HashMiddlesAgain(std::vector<std::uint64_t>& original,
                                  std::vector<std::uint64_t>& converted) const {
    const LineHash hash = lineHash_ != nullptr ? lineHash_ : HashLine;
    original.reserve(middleOld_);
    converted.reserve(middleNew_);
    OriginalLines originalLines = OriginalAgain();
    std::string_view line;
    for (std::size_t i = 0; i < equalLines_ + middleOld_ && originalLines.Next(line); ++i) {
        if (i >= equalLines_) original.push_back(hash(line));
    }
    if (middleNew_ == 0) return;
    std::size_t seen = 0;
    ConvertedLines convertedLines([&](std::string_view convertedLine) {
        if (seen >= equalLines_) converted.push_back(hash(convertedLine));
        return ++seen < equalLines_ + middleNew_;
    });
    again_.converted(
        [&convertedLines](std::string_view piece) { return convertedLines.Add(piece); });
    convertedLines.Finish();
}

// The search runs on hashes of the middle's lines; then both texts are read again at once,
// every pair of lines the search took as equal is compared (all of them lie within as many
// lines of each other as the script has differences, so a window of the original's lines
// that long is kept), and the lines the hunks show are kept. When the pairs are equal, the
// search made every step and choice it makes on the lines themselves.
FileChange::Hashed FileChange::DiffOfHashes(std::string_view oldName, std::string_view newName,
                                            std::string& diff) const {
    std::vector<DiffOp> middle;
    std::vector<DiffRun> runs;
    {
        std::vector<std::uint64_t> a;
        std::vector<std::uint64_t> b;
        HashMiddlesAgain(a, b);
        if (a.size() != middleOld_ || b.size() != middleNew_) return Hashed::kCollision;
        if (!ScriptOfHashes(a.data(), a.size(), b.data(), b.size(), middle, runs)) {
            return Hashed::kBeyond;
        }
    }
    const std::size_t context = ContextLines();
    const std::size_t after = std::min(tail_, kContextLines);
    std::vector<DiffOp> script(context, DiffOp::kKeep);
    script.insert(script.end(), middle.begin(), middle.end());
    script.insert(script.end(), after, DiffOp::kKeep);
    middle = std::vector<DiffOp>();

    // Which lines of the rests (after the context) the hunks show: a first writing of the
    // diff asks for them.
    std::vector<std::size_t> wantOld;
    std::vector<std::size_t> wantNew;
    DiffOfScript(
        script,
        [&](std::size_t i) {
            if (i >= context) wantOld.push_back(i - context);
            return std::string_view();
        },
        [&](std::size_t i) {
            if (i >= context) wantNew.push_back(i - context);
            return std::string_view();
        },
        oldName, newName, static_cast<int>(kContextLines), equalLines_ - context);
    std::vector<std::string> oldLines(wantOld.size());
    std::vector<std::string> newLines(wantNew.size());

    long reach = 0;  // how far apart the lines of a pair lie
    for (const DiffRun& run : runs) reach = std::max(reach, run.k < 0 ? -run.k : run.k);
    // Ordered by the line of the converted text each run starts at.
    std::sort(runs.begin(), runs.end(),
              [](const DiffRun& x, const DiffRun& y) { return x.from - x.k < y.from - y.k; });
    std::vector<std::string> window(static_cast<std::size_t>(2 * reach + 1));
    const std::size_t oldTotal = middleOld_ + after;
    const std::size_t newTotal = middleNew_ + after;

    OriginalLines original = OriginalAgain();
    std::string_view line;
    for (std::size_t skip = equalLines_; skip > 0; --skip) {
        if (!original.Next(line)) return Hashed::kCollision;
    }
    std::size_t oldRead = 0;
    std::size_t oldWanted = 0;
    bool ok = true;
    // Reads the original's lines of the rest up to `end`.
    const auto readOld = [&](std::size_t end) {
        for (end = std::min(end, oldTotal); oldRead < end; ++oldRead) {
            if (!original.Next(line)) {
                ok = false;
                return;
            }
            if (oldRead < middleOld_) window[oldRead % window.size()].assign(line);
            if (oldWanted < wantOld.size() && wantOld[oldWanted] == oldRead) {
                oldLines[oldWanted++].assign(line);
            }
        }
    };
    std::size_t nextRun = 0;
    std::vector<DiffRun> active;
    std::size_t seen = 0;
    std::size_t newRead = 0;
    std::size_t newWanted = 0;
    ConvertedLines converted([&](std::string_view convertedLine) {
        if (seen++ < equalLines_) return true;
        const long j = static_cast<long>(newRead);
        readOld(newRead + static_cast<std::size_t>(reach) + 1);
        while (nextRun < runs.size() && runs[nextRun].from - runs[nextRun].k <= j) {
            active.push_back(runs[nextRun++]);
        }
        for (std::size_t r = 0; ok && r < active.size();) {
            const long x = j + active[r].k;
            if (x < active[r].from) {
                ++r;
                continue;
            }
            if (static_cast<std::size_t>(x) >= oldRead ||
                window[static_cast<std::size_t>(x) % window.size()] != convertedLine) {
                ok = false;
                break;
            }
            if (x + 1 >= active[r].to) {
                active[r] = active.back();
                active.pop_back();
            } else {
                ++r;
            }
        }
        if (newWanted < wantNew.size() && wantNew[newWanted] == newRead) {
            newLines[newWanted++].assign(convertedLine);
        }
        return ok && ++newRead < newTotal;
    });
    if (newTotal > 0) {
        again_.converted([&converted](std::string_view piece) { return converted.Add(piece); });
        converted.Finish();
    }
    readOld(oldTotal);
    if (!ok || newRead != newTotal || oldRead != oldTotal || nextRun != runs.size() ||
        !active.empty() || oldWanted != wantOld.size() || newWanted != wantNew.size()) {
        return Hashed::kCollision;
    }
    oldWanted = 0;
    newWanted = 0;
    diff = DiffOfScript(
        script,
        [&](std::size_t i) -> std::string_view {
            if (i < context) return context_[(equalLines_ - context + i) % kContextLines];
            return oldLines[oldWanted++];
        },
        [&](std::size_t i) -> std::string_view {
            if (i < context) return context_[(equalLines_ - context + i) % kContextLines];
            return newLines[newWanted++];
        },
        oldName, newName, static_cast<int>(kContextLines), equalLines_ - context);
    return Hashed::kWritten;
}

// The search on the middle's lines as the original's text and the map of the converted rest
// show them: false when it needs more differences than UnifiedDiff searches.
bool FileChange::DiffOfMap(std::string_view oldName, std::string_view newName,
                           std::string& diff) const {
    const RestMap& map = *map_;
    const std::size_t context = ContextLines();
    const std::size_t after = std::min(tail_, kContextLines);
    std::vector<DiffOp> script(context, DiffOp::kKeep);
    const std::size_t n = middleOld_;
    const std::size_t m = middleNew_;
    if (!ScriptOfSnakes(
            n, m, [&map, n, m](std::size_t x, std::size_t y) { return map.Snake(x, y, n, m); },
            script)) {
        return false;
    }
    script.insert(script.end(), after, DiffOp::kKeep);
    const auto contextLine = [this, context](std::size_t i) -> std::string_view {
        return context_[(equalLines_ - context + i) % kContextLines];
    };
    diff = DiffOfScript(
        script,
        [&](std::size_t i) {
            return i < context ? contextLine(i) : map.Original().Line(i - context);
        },
        [&](std::size_t i) { return i < context ? contextLine(i) : map.Line(i - context); },
        oldName, newName, static_cast<int>(kContextLines), equalLines_ - context);
    return true;
}

// UnifiedDiff of the context lines and the given lines of the rests; with the middle and at
// most kContextLines of the common end given, it is the diff of the whole texts.
std::string FileChange::DiffOf(std::string_view original, std::string_view converted,
                               std::string_view oldName, std::string_view newName) const {
    const std::size_t context = ContextLines();
    std::vector<std::string_view> oldLines;
    for (std::size_t i = equalLines_ - context; i < equalLines_; ++i)
        oldLines.emplace_back(context_[i % kContextLines]);
    std::vector<std::string_view> newLines = oldLines;
    AppendLines(original, oldLines);
    AppendLines(converted, newLines);
    return UnifiedDiff(oldLines, newLines, oldName, newName, static_cast<int>(kContextLines),
                       equalLines_ - context);
}

// The diff UnifiedDiff makes of a middle beyond its search: one hunk of the context before,
// the middle's lines removed, then added, and the context after.
void FileChange::StreamMiddle(std::string_view oldName, std::string_view newName,
                              const std::function<void(std::string_view)>& out) const {
    const std::size_t context = ContextLines();
    const std::size_t after = std::min(tail_, kContextLines);
    const std::size_t first = equalLines_ - context;
    PieceWriter writer(out);
    writer.Text("\n--- ");
    writer.Text(oldName);
    writer.Text("\n+++ ");
    writer.Text(newName);
    writer.Text("\n@@ -" + DiffRange(first, context + middleOld_ + after) + " +" +
                DiffRange(first, context + middleNew_ + after) + " @@");
    for (std::size_t i = first; i < equalLines_; ++i) writer.Line(' ', context_[i % kContextLines]);
    // Both texts line by line up to their byte-order mark and stamp, then as bytes.
    const std::size_t removedEnd = equalLines_ + middleOld_;
    LineCopier removed(writer, equalLines_, removedEnd, removedEnd, '-', '-');
    if (middleOld_ > 0) {
        OriginalLines original = OriginalAgain();
        std::string_view line;
        while (!removed.Done() && !original.Steady() && original.Next(line)) removed.Line(line);
        if (!removed.Done() && original.Steady()) {
            do {
                const std::string_view ahead = original.Ahead();
                removed.Raw(ahead);
                original.Skip(ahead.size());
            } while (!removed.Done() && original.ReadMore());
            removed.Finish();
        }
    }
    const std::size_t addedEnd = equalLines_ + middleNew_;
    LineCopier added(writer, equalLines_, addedEnd, addedEnd + after, '+', ' ');
    if (middleNew_ + after > 0) {
        ConvertedLines converted([&added](std::string_view line) { return added.Line(line); });
        bool raw = false;
        again_.converted([&](std::string_view piece) {
            if (!raw) {
                if (converted.Carrying()) {
                    const std::size_t feed = piece.find('\n');
                    if (feed == std::string_view::npos) return converted.Add(piece);
                    if (!converted.Add(piece.substr(0, feed + 1))) return false;
                    piece.remove_prefix(feed + 1);
                }
                if (!converted.Steady()) return converted.Add(piece);
                raw = true;
            }
            return added.Raw(piece);
        });
        if (raw) {
            added.Finish();
        } else {
            converted.Finish();
        }
    }
    writer.Finish();
}

void FileChange::WriteDiff(std::string_view oldName, std::string_view newName,
                           const std::function<void(std::string_view)>& out) const {
    const std::size_t after = std::min(tail_, kContextLines);
    switch (plan_) {
        case Plan::kNone:
            return;
        case Plan::kKept:
            out(DiffOf(FirstLines(originalRest_.kept, middleOld_ + after),
                       FirstLines(convertedRest_.kept, middleNew_ + after), oldName, newName));
            return;
        case Plan::kStreamMiddle:
            StreamMiddle(oldName, newName, out);
            return;
        case Plan::kKeepMiddle: {
            std::string diff;
            if (map_) {
                if (DiffOfMap(oldName, newName, diff)) {
                    out(diff);
                } else {
                    StreamMiddle(oldName, newName, out);
                }
                return;
            }
            switch (DiffOfHashes(oldName, newName, diff)) {
                case Hashed::kWritten:
                    out(diff);
                    return;
                case Hashed::kBeyond:
                    StreamMiddle(oldName, newName, out);
                    return;
                case Hashed::kCollision:
                    break;
            }
            // Two different lines share a hash: the middle is kept whole and searched.
            std::string original;
            std::string converted;
            ReadMiddlesAgain(middleOld_ + after, middleNew_ + after, original, converted);
            out(DiffOf(original, converted, oldName, newName));
            return;
        }
    }
}

std::string FileChange::Diff(std::string_view oldName, std::string_view newName) const {
    std::string diff;
    WriteDiff(oldName, newName, [&diff](std::string_view piece) { diff.append(piece); });
    return diff;
}

std::string ChangeOf(std::string_view before, std::string_view after, std::string_view oldName,
                     std::string_view newName) {
    FileChange change(
        [before](char* buffer, std::size_t size) mutable {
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
