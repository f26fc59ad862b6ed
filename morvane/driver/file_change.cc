#include "morvane/driver/file_change.h"

#include <algorithm>
#include <utility>

#include "morvane/driver/text_lines.h"
#include "morvane/driver/unified_diff.h"

namespace morvane {

namespace {

constexpr std::string_view kStampPrefix = "; The date and time to convert a settings file: ";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// Bytes kept from the end of each text beyond its first kept lines: enough for the common end
// after a change near the end; a longer one is found by other means.
constexpr std::size_t kLastBytes = std::size_t{256} << 10;

// Lines of the rests that pair up equal, beyond which the early search is not tried.
constexpr std::size_t kEqualRunEnds = 10000;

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
    if (rest.last.capacity() < 2 * kLastBytes)
        rest.last.reserve(2 * kLastBytes + FileChange::kPiece);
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

}  // namespace morvane
