// Whether converting a file changes it, apart from the conversion stamp on top of the
// converted text.
//
// Both texts are compared as lines (SplitLines of unified_diff.h), each without a UTF-8
// byte-order mark and without the stamp as the writer places it: the first three lines ";",
// "; The date and time to convert a settings file: <digits>/<digits>" and ";" (each may end
// with "\r"). A line anywhere else that holds those words is content like any other.
//
// The comparison streams: the converted text is handed in as the writer makes it, the
// original is read piece by piece (or walked where it is in memory), and nothing is kept up
// to the first difference, so a file that does not change costs no memory beyond a piece of
// each.
//
// A diff keeps the lines from the first difference on, up to a bound (`keepBytes`); given
// both texts again (`Sources`), a diff of texts larger than that is made by reading them
// again instead: the common end is found without keeping it, a changed middle with more
// differences than the diff searches (UnifiedDiff) is written out line by line as it is read,
// and a middle with few differences spread over more than the bound is searched on the
// original's bytes and a map of the converted lines (RestMap) when the original is in memory,
// and otherwise as hashes of its lines, then read again for the lines its hunks show (it is
// kept whole only when two different lines share a hash). The diff is byte for byte the one
// UnifiedDiff makes of the whole texts.
//
// One thread.
#ifndef MORVANE_DRIVER_FILE_CHANGE_H_
#define MORVANE_DRIVER_FILE_CHANGE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/driver/rest_map.h"

namespace morvane {

class FileChange {
public:
    // Fills the buffer with the next bytes of the original text and returns their number, 0
    // at its end; reports a failure by throwing.
    using Reader = std::function<std::size_t(char* buffer, std::size_t size)>;
    // Hands the converted text, from its beginning, to `piece` as the writer makes it; stops
    // when `piece` returns false.
    using Writer = std::function<void(const std::function<bool(std::string_view)>& piece)>;
    // Both texts again, from their beginnings, as often as asked: the same bytes the first
    // comparison was given. When the original's bytes are in memory (`originalText`, living
    // until the diff is made), every reading of the original, the first comparison's too,
    // takes them from there without copying (`original` and the constructor's reader are
    // not called and may be empty), and a middle with few differences is searched on them
    // and a map of the converted lines made in the first comparison, without reading either
    // again.
    struct Sources {
        std::function<Reader()> original;
        Writer converted;
        std::optional<std::string_view> originalText;
    };
    // Bytes of each text kept for a diff when the texts can be had again.
    static constexpr std::size_t kKeptBytes = std::size_t{4} << 20;
    // Bytes of the original read at a time, and about the size of each piece of a diff handed
    // on.
    static constexpr std::size_t kPiece = std::size_t{256} << 10;
    // Lines of context around each change in a diff.
    static constexpr std::size_t kContextLines = 3;

    // With `wantDiff`, the lines from the first difference on are kept for Diff, all of them.
    FileChange(Reader readOriginal, bool wantDiff);
    // A diff that keeps at most `keepBytes` of each text and reads `again` for the rest.
    FileChange(Reader readOriginal, Sources again, std::size_t keepBytes = kKeptBytes);
    // The hash of a line that a diff read again searches on; any function will do, since lines
    // found equal by their hashes are compared again (tests use it to make hashes collide).
    using LineHash = std::uint64_t (*)(std::string_view line);
    void UseLineHash(LineHash hash) { lineHash_ = hash; }
    FileChange(const FileChange&) = delete;
    FileChange& operator=(const FileChange&) = delete;

    // Takes the next piece of the converted text. False once more of it cannot change the
    // answer: a difference was found and no diff is wanted.
    bool AddConverted(std::string_view piece);
    // After the last piece (or once AddConverted returned false): true when the two texts
    // differ. Called once; may read the sources again.
    bool Finish();
    // True when, after Finish, the diff is to be made from the sources (which must then stay
    // valid): it is larger than what was kept.
    bool DiffReadsSources() const {
        return plan_ == Plan::kStreamMiddle || plan_ == Plan::kKeepMiddle;
    }
    // The unified diff from the original to the converted text (UnifiedDiff, three lines of
    // context), after Finish; empty when they are equal or no diff was wanted.
    std::string Diff(std::string_view oldName, std::string_view newName) const;
    // The same diff handed to `out` in pieces, each ending after a line feed but the last
    // (so a CR LF of the texts is never split), at most a few hundred KiB each but for a line
    // that is longer.
    void WriteDiff(std::string_view oldName, std::string_view newName,
                   const std::function<void(std::string_view)>& out) const;

private:
    // The lines of the original text, read piece by piece or in memory: without a byte-order
    // mark on the first and without the stamp.
    class OriginalLines {
    public:
        explicit OriginalLines(Reader read) : read_(std::move(read)) {}
        // A text in memory, living as long as this: it is all ahead at once.
        explicit OriginalLines(std::string_view text) : text_(text), end_(true) {}
        OriginalLines(const OriginalLines&) = delete;
        OriginalLines& operator=(const OriginalLines&) = delete;
        // The next line, valid until the next call; false at the end.
        bool Next(std::string_view& line);
        // Past the byte-order mark and the stamp: what Next gives are the bytes ahead, line by
        // line.
        bool Steady() const { return started_ && head_.empty() && !firstLine_; }
        // The bytes read and not yet given; Skip gives up the first `size` of them, which
        // must be whole lines.
        std::string_view Ahead() const { return text_.substr(pos_); }
        void Skip(std::size_t size) { pos_ += size; }
        // Reads more bytes ahead; false at the end.
        bool ReadMore();
        // Where in the text the line Next gave last starts.
        std::size_t LineAt() const { return lineAt_; }

    private:
        bool RawLine(std::string_view& line);
        Reader read_;
        std::string buffer_;     // what read_ gave
        std::string_view text_;  // buffer_, or the text in memory
        std::size_t pos_ = 0;
        std::size_t dropped_ = 0;  // bytes of the text before text_
        std::size_t rawAt_ = 0;    // where the line RawLine gave last starts
        std::size_t lineAt_ = 0;
        bool end_ = false;
        bool firstLine_ = true;
        bool started_ = false;
        std::deque<std::string> head_;    // its first lines, until the stamp is decided
        std::deque<std::size_t> headAt_;  // where they start
        std::string line_;                // the line Next gave from head_
    };
    // The lines of the converted text as its pieces come: without a byte-order mark on the
    // first and without the stamp. `take` gets each line and returns false to stop.
    class ConvertedLines {
    public:
        explicit ConvertedLines(std::function<bool(std::string_view)> take)
            : take_(std::move(take)) {}
        // False once `take` returned false.
        bool Add(std::string_view piece);
        // The line after the last line feed, and lines held to decide the stamp.
        void Finish();
        // Past the byte-order mark and the stamp, not stopped, and with no line cut by a
        // piece's end: the lines of a piece are what goes to `take`.
        bool Steady() const { return started_ && decided_ && !stopped_ && carry_.empty(); }
        bool Carrying() const { return !carry_.empty(); }

    private:
        bool Take(std::string_view line);
        std::function<bool(std::string_view)> take_;
        std::string carry_;  // a line cut by a piece's end
        std::vector<std::string> head_;
        bool started_ = false;
        bool decided_ = false;
        bool stopped_ = false;
    };
    // What Diff does.
    enum class Plan {
        kNone,          // no difference, or no diff wanted
        kKept,          // every line it needs is kept
        kStreamMiddle,  // the changed middle as removed and added whole, read again
        kKeepMiddle,    // the changed middle searched on the map, or read again and searched
                        // as hashes of its lines
    };
    // What searching the middle as hashes of its lines came to.
    enum class Hashed {
        kWritten,    // the diff is made
        kBeyond,     // more differences than UnifiedDiff searches: the middle is shown whole
        kCollision,  // lines taken as equal are not: the middle is to be kept and searched
    };

    static OriginalLines FirstReading(Reader& read, const Sources& again);
    OriginalLines OriginalAgain() const;
    bool Compare(std::string_view line);
    std::string_view CompareQuickly(std::string_view piece);
    void ProbeEarly();
    void CountConverted(std::string_view piece);
    void CountOriginalRest();
    void TakeEqualLines(std::string_view lines, std::size_t count);
    void StartDiff(const std::string_view* original, const std::string_view* converted);
    void MapConverted(std::string_view line);
    std::string_view FollowMap(std::string_view piece);
    void PassOriginal(std::size_t count);
    void DropMap();
    void KeepOriginal(std::string_view line);
    void KeepConverted(std::string_view line);
    void DecidePlan();
    std::size_t CommonTailAgain() const;
    void ReadMiddlesAgain(std::size_t oldCount, std::size_t newCount, std::string& original,
                          std::string& converted) const;
    void StreamMiddle(std::string_view oldName, std::string_view newName,
                      const std::function<void(std::string_view)>& out) const;
    void HashMiddlesAgain(std::vector<std::uint64_t>& original,
                          std::vector<std::uint64_t>& converted) const;
    Hashed DiffOfHashes(std::string_view oldName, std::string_view newName,
                        std::string& diff) const;
    bool DiffOfMap(std::string_view oldName, std::string_view newName, std::string& diff) const;
    std::string DiffOf(std::string_view original, std::string_view converted,
                       std::string_view oldName, std::string_view newName) const;
    std::size_t ContextLines() const;

    bool wantDiff_;
    Sources again_;
    std::size_t keepBytes_ = std::numeric_limits<std::size_t>::max();
    LineHash lineHash_ = nullptr;  // nullptr: HashLine
    OriginalLines original_;
    ConvertedLines converted_;
    // The comparison.
    bool differ_ = false;
    std::size_t equalLines_ = 0;
    std::string context_[kContextLines];  // the last equal lines, for the diff's first hunk: a ring
    // From the first difference on: the number of lines of each text, the first of them (as
    // text, each line with its "\n") up to keepBytes_, the last bytes beyond those, and how
    // many lines at the end pair up equal when line i of one is set against line i of the
    // other.
    struct Rest {
        std::size_t lines = 0;
        std::string kept;
        std::size_t keptLines = 0;
        bool whole = true;  // every line is in `kept`
        // The last bytes of the lines beyond `kept` (between kLastBytes and twice that), and
        // whether lines before them were dropped.
        std::string last;
        bool lastCut = false;
        // Nothing goes to `last` (while the map holds the rests' ends, and so `lastCut`).
        bool lastOff = false;
    };
    Rest originalRest_;
    Rest convertedRest_;
    std::size_t equalRun_ = 0;
    bool pairsUnknown_ = false;  // lines were set against each other without comparing them
    // The converted rest as lines of the original's, while the original is in memory and the
    // map pays.
    std::unique_ptr<RestMap> map_;
    // Once the first kept lines show more differences than the diff searches, whatever the
    // rest holds, the rest is only counted (and its end kept): `counting_`.
    // `convertedOpen_`: the converted text's last line has no "\n" yet.
    bool probed_ = false;
    bool counting_ = false;
    bool convertedOpen_ = false;
    // After Finish: what Diff does, the common end of the rests and the changed middle.
    Plan plan_ = Plan::kNone;
    std::size_t tail_ = 0;
    std::size_t middleOld_ = 0;
    std::size_t middleNew_ = 0;
};

// The unified diff from `before` to `after` (FileChange on whole texts); empty when they are
// equal, that is when the file changes only in its stamp.
std::string ChangeOf(std::string_view before, std::string_view after, std::string_view oldName,
                     std::string_view newName);

}  // namespace morvane

#endif  // MORVANE_DRIVER_FILE_CHANGE_H_
