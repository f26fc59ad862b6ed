// The lines of the converted text from its first difference on (its rest), each as the line
// of the original's rest it equals, or as a line of its own: with the original's bytes in
// memory, the changed middle of two large texts can be searched from this map without making
// the converted text again.
//
// Lines are numbered from the first difference on in both texts. A converted line is looked
// for in the original where the line before it was found (the next line there), then up to
// kLookAhead lines further on, then as far on from where it was found before the last such
// jump. Whatever it finds, a line of the map is equal to what it stands for, so only the
// map's size depends on how well the texts line up: beyond kMostOwnLines lines of its own,
// kMostOwnBytes of their bytes or kMostRuns runs it gives up (Lost) and frees what it holds.
//
// One thread; the original must outlive the map.
#ifndef MORVANE_DRIVER_REST_MAP_H_
#define MORVANE_DRIVER_REST_MAP_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/driver/text_lines.h"

namespace morvane {

class RestMap {
public:
    static constexpr std::size_t kLookAhead = 256;
    static constexpr std::size_t kMostOwnLines = 2000;
    static constexpr std::size_t kMostOwnBytes = std::size_t{4} << 20;
    static constexpr std::size_t kMostRuns = 4 * kMostOwnLines;

    // `original`: the original's bytes from the start of its first differing line on.
    explicit RestMap(std::string_view original) : original_(original), lines_(original) {}
    RestMap(const RestMap&) = delete;
    RestMap& operator=(const RestMap&) = delete;

    // Takes the next converted line.
    void Add(std::string_view line);
    // Takes `count` converted lines, `lines` their bytes (each line ending with "\n"), equal to
    // the original's lines of the same numbers.
    void AddPaired(std::string_view lines, std::size_t count);
    // Takes the whole lines at the start of `piece` that are the original's lines where the
    // next converted line is looked for first, and returns their bytes.
    std::string_view Follow(std::string_view piece, std::size_t& count);
    bool Lost() const { return lost_; }
    // The converted lines taken.
    std::size_t Lines() const { return count_; }

    // The original's lines, by number.
    const TextLines& Original() const { return lines_; }
    // Converted line `j` (< Lines()), valid as long as the map.
    std::string_view Line(std::size_t j) const;
    // For x < n and y < m: the first x' >= x at which the original's line x' and the converted
    // line y + x' - x differ, or x' or y + x' - x reaches n or m.
    std::size_t Snake(std::size_t x, std::size_t y, std::size_t n, std::size_t m) const;
    // The number of lines at the end of the original's `n` lines and of the map's that are
    // equal.
    std::size_t CommonEnd(std::size_t n) const;

private:
    static constexpr std::size_t kOwn = static_cast<std::size_t>(-1);
    // Converted lines from `from` on (to the next run's `from`): the original's lines from
    // `source` on, or (source kOwn) own lines from number `own` on.
    struct Run {
        std::size_t from;
        std::size_t source;
        std::size_t own;
    };
    void Copy(std::size_t source, std::size_t count);
    void Own(std::string_view line);
    bool Find(std::size_t fromLine, std::size_t fromAt, std::string_view line);
    void Lose();
    const Run& RunOf(std::size_t j) const;
    std::size_t EndOf(const Run& run) const;

    std::string_view original_;
    TextLines lines_;
    std::vector<Run> runs_;
    std::string own_;
    std::vector<std::size_t> ownStarts_;
    std::size_t count_ = 0;
    bool lost_ = false;
    // Where the next converted line is looked for first (a line number and where it starts),
    // and where that was before the last jump.
    std::size_t cursor_ = 0;
    std::size_t cursorAt_ = 0;
    std::size_t before_ = 0;
    std::size_t beforeAt_ = 0;
    bool jumped_ = false;
    mutable std::size_t lastRun_ = 0;  // the run RunOf found last
};

}  // namespace morvane

#endif  // MORVANE_DRIVER_REST_MAP_H_
