#include <algorithm>
#include <cstring>

#include "morvane/driver/file_change.h"
#include "morvane/driver/unified_diff.h"

// FileChange's diff, made after Finish: from the lines kept, or from both texts read again
// (the common end, the middle searched as hashes or on the map, or streamed whole).

namespace morvane {

namespace {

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

// A diff handed on in pieces of about FileChange::kPiece bytes, each cut after the line feed that
// starts a line, so that the "\r" ending the line before stays with it.
class PieceWriter {
public:
    explicit PieceWriter(const std::function<void(std::string_view)>& out) : out_(out) {
        buffer_.reserve(FileChange::kPiece + 256);
    }
    void Text(std::string_view text) { buffer_.append(text); }
    void LineStart(char marker) {
        buffer_ += '\n';
        if (buffer_.size() >= FileChange::kPiece) {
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
        if (i >= equalLines_) original.append(line) += '\n';
    }
    if (newCount == 0) return;
    std::size_t seen = 0;
    ConvertedLines convertedLines([&](std::string_view convertedLine) {
        if (seen >= equalLines_) converted.append(convertedLine) += '\n';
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
