// The line-by-line difference of two texts, as a unified diff.
//
// Lines end at "\n", which is not part of the line; a "\r" before it is, so that a change of
// line ends shows as a changed line. Text after the last "\n" is a last line of its own.
//
// Pure functions; any thread.
#ifndef MORVANE_DRIVER_UNIFIED_DIFF_H_
#define MORVANE_DRIVER_UNIFIED_DIFF_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The lines of `text` (views into it).
std::vector<std::string_view> SplitLines(std::string_view text);
// The same lines, appended to `lines`.
void AppendLines(std::string_view text, std::vector<std::string_view>& lines);

// The unified diff that turns `oldLines` into `newLines`: "--- <oldName>", "+++ <newName>",
// then hunks "@@ -<start>,<count> +<start>,<count> @@" with `context` unchanged lines around
// each change, removed lines after "-", added ones after "+", unchanged ones after " ". Every
// line of the result is preceded by "\n" (the console's message form), none ends with one.
// Empty when the lines are equal. The changes are a shortest edit script, except when the
// texts differ in very many places: the changed region between the common beginning and end
// is then shown as removed and added as a whole. `firstLine` is the number of lines of both
// texts before the given ones (equal lines left out by the caller): it is added to the line
// numbers of the hunks.
std::string UnifiedDiff(const std::vector<std::string_view>& oldLines,
                        const std::vector<std::string_view>& newLines, std::string_view oldName,
                        std::string_view newName, int context = 3, std::size_t firstLine = 0);

// Beyond this many differences (removed and added lines) UnifiedDiff stops searching for a
// shortest script and shows the changed region whole.
constexpr long kMostDiffDifferences = 1000;

// What UnifiedDiff's search makes of a changed region a[0..n) -> b[0..m) (the common
// beginning and end already cut) of which only the first `knownA` and `knownB` lines are at
// hand: kWithin when it finds a script of at most kMostDiffDifferences, kBeyond when it
// needs more, kUnknown when it would have to look at a line beyond those known.
enum class DiffSearch { kWithin, kBeyond, kUnknown };
DiffSearch ProbeDiffSearch(const std::string_view* a, std::size_t knownA, std::size_t n,
                           const std::string_view* b, std::size_t knownB, std::size_t m);

// The steps of an edit script, the first text's lines into the second's.
enum class DiffOp : unsigned char { kKeep, kRemove, kAdd };
// Lines a[from..to) that a search found equal to b[from - k..to - k).
struct DiffRun {
    long k;
    long from;
    long to;
};

// UnifiedDiff's search (the same steps and choices) on a changed region given as hashes of its
// lines, a[0..n) -> b[0..m): false when it needs more than kMostDiffDifferences differences.
// Otherwise its edit script is appended to `script`, and `equal` holds every run of lines it
// took as equal
// (lines at most kMostDiffDifferences apart in number). When the lines of all those runs are
// indeed equal, the script is the one UnifiedDiff makes of the lines; false does not depend on
// that, since equal hashes only ever allow a shorter script.
bool ScriptOfHashes(const std::uint64_t* a, std::size_t n, const std::uint64_t* b, std::size_t m,
                    std::vector<DiffOp>& script, std::vector<DiffRun>& equal);

// The same search on a changed region a[0..n) -> b[0..m) whose lines only `snake` sees:
// snake(x, y), for x < n and y < m, is the first x' >= x at which a[x'] and b[y + x' - x]
// differ or a text ends. False when it needs more than kMostDiffDifferences differences;
// otherwise the edit script is appended to `script`, the one UnifiedDiff makes of the lines.
using DiffSnake = std::function<std::size_t(std::size_t x, std::size_t y)>;
bool ScriptOfSnakes(std::size_t n, std::size_t m, const DiffSnake& snake,
                    std::vector<DiffOp>& script);

// The text UnifiedDiff makes of an edit script of whole texts, their lines given by index (in
// increasing order of each text: line i of the first text, i of the second).
using DiffLineAt = std::function<std::string_view(std::size_t)>;
std::string DiffOfScript(const std::vector<DiffOp>& script, const DiffLineAt& oldLine,
                         const DiffLineAt& newLine, std::string_view oldName,
                         std::string_view newName, int context = 3, std::size_t firstLine = 0);

// A range of a hunk's header as UnifiedDiff writes it: "<first line, 1-based>,<count>" for
// the `count` lines after the first `start`; an empty range names the line before it.
std::string DiffRange(std::size_t start, std::size_t count);

}  // namespace morvane

#endif  // MORVANE_DRIVER_UNIFIED_DIFF_H_
