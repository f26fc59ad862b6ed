// Whether converting a file changes it, apart from the conversion stamp on top of the
// converted text.
//
// Both texts are compared as lines (SplitLines of unified_diff.h), each without a UTF-8
// byte-order mark and without the stamp as the writer places it: the first three lines ";",
// "; The date and time to convert a settings file: <digits>/<digits>" and ";" (each may end
// with "\r"). A line anywhere else that holds those words is content like any other.
//
// The comparison streams: the converted text is handed in as the writer makes it, the
// original is read piece by piece, and nothing is kept up to the first difference, so a file
// that does not change costs no memory beyond a piece of each. Only a diff keeps the lines
// from the first difference on.
//
// One thread.
#ifndef MORVANE_DRIVER_FILE_CHANGE_H_
#define MORVANE_DRIVER_FILE_CHANGE_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class FileChange {
public:
    // Fills the buffer with the next bytes of the original text and returns their number, 0
    // at its end; reports a failure by throwing.
    using Reader = std::function<std::size_t(char* buffer, std::size_t size)>;

    // With `wantDiff`, the lines from the first difference on are kept for Diff.
    FileChange(Reader readOriginal, bool wantDiff);

    // Takes the next piece of the converted text. False once more of it cannot change the
    // answer: a difference was found and no diff is wanted.
    bool AddConverted(std::string_view piece);
    // After the last piece (or once AddConverted returned false): true when the two texts
    // differ. Called once.
    bool Finish();
    // The unified diff from the original to the converted text (UnifiedDiff, three lines of
    // context), after Finish; empty when they are equal or no diff was wanted.
    std::string Diff(std::string_view oldName, std::string_view newName) const;

private:
    bool NextOriginal(std::string_view& line);
    bool RawOriginalLine(std::string_view& line);
    std::size_t ReadOriginal(std::string& into);
    void TakeConvertedLine(std::string_view line);
    void Compare(std::string_view line);
    void StartDiff(const std::string_view* original, const std::string_view* converted);

    Reader read_;
    bool wantDiff_;
    // The original: read ahead into buffer_, lines taken from pos_.
    std::string buffer_;
    std::size_t pos_ = 0;
    bool originalEnd_ = false;
    bool originalFirstLine_ = true;
    bool originalStarted_ = false;
    std::deque<std::string> originalHead_;  // its first lines, until the stamp is decided
    std::string originalLine_;              // the line NextOriginal gave from originalHead_
    // The converted text: a line cut by a piece's end, and the first lines until the stamp is
    // decided.
    std::string carry_;
    std::vector<std::string> convertedHead_;
    bool convertedStarted_ = false;
    bool convertedDecided_ = false;
    // The comparison.
    bool differ_ = false;
    std::size_t equalLines_ = 0;
    std::deque<std::string> context_;  // the last equal lines, for the diff's first hunk
    std::string originalRest_;         // the lines from the first difference on
    std::string convertedRest_;
};

// The unified diff from `before` to `after` (FileChange on whole texts); empty when they are
// equal, that is when the file changes only in its stamp.
std::string ChangeOf(std::string_view before, std::string_view after, std::string_view oldName,
                     std::string_view newName);

}  // namespace morvane

#endif  // MORVANE_DRIVER_FILE_CHANGE_H_
