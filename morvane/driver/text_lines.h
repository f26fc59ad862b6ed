// Lines of texts in memory: counted, compared, and found by number (TextLines).
//
// A line ends at "\n", which is not part of it (a "\r" before it is); text after the last "\n"
// is a last line of its own. The text is read only as far as the lines asked for: every 32nd
// line's place is kept on the way, so a line costs at most 31 steps past such a place, and one
// near a line asked for shortly before costs a few.
//
// The text must outlive the object. One thread: even the const calls update what is kept.
#ifndef MORVANE_DRIVER_TEXT_LINES_H_
#define MORVANE_DRIVER_TEXT_LINES_H_

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace morvane {

// The number of line feeds in `text`.
std::size_t CountLines(std::string_view text);
// The size of the first `count` lines of `text` (fewer when it has fewer: `passed`), each with
// its line feed.
std::size_t SkipLines(std::string_view text, std::size_t count, std::size_t& passed);
// The number of bytes at the start of `a` and `b` (both `size` long) that are equal.
std::size_t CommonLength(const char* a, const char* b, std::size_t size);

// The lines of a text, by number.
class TextLines {
public:
    explicit TextLines(std::string_view text) : text_(text) {}

    // Whether the text has a line `i` (numbered from 0).
    bool Has(std::size_t i) const;
    // Line `i`, which must exist (Has).
    std::string_view Line(std::size_t i) const;
    // The place of line `i` in the text: where it starts, which must be a line's start or the
    // text's end (then `i` is the number of lines).
    std::size_t Start(std::size_t i) const;

private:
    static constexpr std::size_t kStep = 32;
    void IndexTo(std::size_t i) const;
    std::size_t NextStart(std::size_t start) const;
    std::size_t SkipLines(std::size_t start, std::size_t count, std::size_t& passed) const;

    std::string_view text_;
    // Where lines 0, kStep, 2 * kStep, ... start, as far as the text was read: up to the start
    // of line `scanned_` at `scannedAt_`.
    mutable std::vector<std::size_t> starts_;
    mutable std::size_t scanned_ = 0;
    mutable std::size_t scannedAt_ = 0;
    // The lines asked for last, and where they start.
    struct Recent {
        std::size_t line = 0;
        std::size_t start = 0;
    };
    mutable std::array<Recent, 4> recent_{};
    mutable std::size_t nextRecent_ = 0;
};

}  // namespace morvane

#endif  // MORVANE_DRIVER_TEXT_LINES_H_
