/*
 * Converted lines come in order through Add, AddPaired or Follow, which match them against the
 * original at a moving cursor and record the result as runs of consecutive lines. Copy and Own
 * extend the last run or open a new one, so the runs cover the lines taken without gaps, sorted by
 * their first line. Line, Snake and CommonEnd then read the runs back through RunOf, comparing
 * text only where a run does not already prove two lines equal.
 */
#include "morvane/driver/rest_map.h"

#include <algorithm>
#include <cstring>

namespace morvane {

namespace {

// The line of `text` that starts at `at` (< text.size()), and where the next one starts.
std::string_view LineAt(std::string_view text, std::size_t at, std::size_t& next) {
    const void* feed = std::memchr(text.data() + at, '\n', text.size() - at);
    if (feed == nullptr) {
        next = text.size();
        return text.substr(at);
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(feed) - text.data());
    next = end + 1;
    return text.substr(at, end - at);
}

}  // namespace

// With the runs gone RunOf has nothing to find, so Line, Snake and CommonEnd must not be asked
// about converted lines once Lost() is true.
void RestMap::Lose() {
    lost_ = true;
    runs_ = std::vector<Run>();
    own_ = std::string();
    ownStarts_ = std::vector<std::size_t>();
}

void RestMap::Copy(std::size_t source, std::size_t count) {
    if (runs_.empty() || runs_.back().source == kOwn ||
        runs_.back().source + (count_ - runs_.back().from) != source) {
        if (runs_.size() == kMostRuns) return Lose();
        runs_.push_back(Run{count_, source, 0});
    }
    count_ += count;
}

void RestMap::Own(std::string_view line) {
    if (ownStarts_.size() == kMostOwnLines || own_.size() + line.size() > kMostOwnBytes) {
        return Lose();
    }
    if (runs_.empty() || runs_.back().source != kOwn) {
        if (runs_.size() == kMostRuns) return Lose();
        runs_.push_back(Run{count_, kOwn, ownStarts_.size()});
    }
    // Own lines are stored end to end without line feeds, so these starts are the only record of
    // where one ends.
    ownStarts_.push_back(own_.size());
    own_.append(line);
    ++count_;
}

// Looks for `line` among the original's lines from `fromLine` (which starts at `fromAt`) on,
// up to kLookAhead lines past it; when found, it is taken as that line and the next line is
// looked for after it.
bool RestMap::Find(std::size_t fromLine, std::size_t fromAt, std::string_view line) {
    std::size_t at = fromAt;
    for (std::size_t step = 0; step <= kLookAhead && at < original_.size(); ++step) {
        std::size_t next;
        const std::string_view candidate = LineAt(original_, at, next);
        if (candidate == line) {
            // A line found where it was looked for first confirms the last jump.
            jumped_ = step > 0;
            // The old cursor is kept only on a jump. From cursor 5, a line found at 40 leaves
            // before_ 5 and cursor_ 41.
            if (jumped_) {
                before_ = cursor_;
                beforeAt_ = cursorAt_;
            }
            cursor_ = fromLine + step + 1;
            cursorAt_ = next;
            Copy(fromLine + step, 1);
            return true;
        }
        at = next;
    }
    return false;
}

void RestMap::Add(std::string_view line) {
    if (lost_) return;
    if (Find(cursor_, cursorAt_, line)) return;
    // A jump that went too far (to a line that occurs again a little further on) is undone.
    if (jumped_ && before_ < cursor_ && Find(before_, beforeAt_, line)) return;
    // The cursor stays where it is, so after inserted lines the search resumes at the same
    // original line.
    Own(line);
}

void RestMap::AddPaired(std::string_view lines, std::size_t count) {
    while (count > 0 && !lost_) {
        // With both numbers equal, the whole block is one copy. Otherwise lines go through Add one
        // at a time until the cursor falls in step with count_.
        if (cursor_ == count_) {
            // Found where the pairing looks: the original's bytes there are these.
            if (cursorAt_ + lines.size() > original_.size()) return Lose();
            Copy(cursor_, count);
            cursor_ += count;
            cursorAt_ += lines.size();
            return;
        }
        const std::size_t feed = lines.find('\n');
        Add(lines.substr(0, feed));
        lines.remove_prefix(feed + 1);
        --count;
    }
}

std::string_view RestMap::Follow(std::string_view piece, std::size_t& count) {
    count = 0;
    if (lost_) return std::string_view();
    const std::size_t size = std::min(piece.size(), original_.size() - cursorAt_);
    const std::size_t same = CommonLength(piece.data(), original_.data() + cursorAt_, size);
    // The equal bytes may stop inside a line, so only those up to the last line feed count:
    // "a\nb\ncd" against "a\nb\ncx" agrees for five bytes but yields two lines, "a\nb\n".
    const std::size_t feed = piece.substr(0, same).rfind('\n');
    if (feed == std::string_view::npos) return std::string_view();
    const std::string_view lines = piece.substr(0, feed + 1);
    count = CountLines(lines);
    Copy(cursor_, count);
    cursor_ += count;
    cursorAt_ += lines.size();
    // Lines matched right at the cursor confirm the last jump, as in Find.
    jumped_ = false;
    return lines;
}

const RestMap::Run& RestMap::RunOf(std::size_t j) const {
    if (lastRun_ >= runs_.size() || runs_[lastRun_].from > j ||
        (lastRun_ + 1 < runs_.size() && runs_[lastRun_ + 1].from <= j)) {
        const auto after =
            std::upper_bound(runs_.begin(), runs_.end(), j,
                             [](std::size_t at, const Run& run) { return at < run.from; });
        lastRun_ = static_cast<std::size_t>(after - runs_.begin()) - 1;
    }
    return runs_[lastRun_];
}

std::size_t RestMap::EndOf(const Run& run) const {
    // The index comes from the address, so `run` must be an element of runs_, not a copy.
    const std::size_t index = static_cast<std::size_t>(&run - runs_.data());
    return index + 1 < runs_.size() ? runs_[index + 1].from : count_;
}

std::string_view RestMap::Line(std::size_t j) const {
    const Run& run = RunOf(j);
    if (run.source != kOwn) return lines_.Line(run.source + (j - run.from));
    const std::size_t own = run.own + (j - run.from);
    const std::size_t end = own + 1 < ownStarts_.size() ? ownStarts_[own + 1] : own_.size();
    return std::string_view(own_).substr(ownStarts_[own], end - ownStarts_[own]);
}

std::size_t RestMap::Snake(std::size_t x, std::size_t y, std::size_t n, std::size_t m) const {
    while (x < n && y < m) {
        const Run& run = RunOf(y);
        // The run settles equality by line number, with no text read. Lines whose numbers do not
        // match may still be equal, such as repeated ones, so they are compared below.
        if (run.source != kOwn && run.source + (y - run.from) == x) {
            // The converted lines of this run are the original's lines themselves.
            const std::size_t step = std::min({EndOf(run) - y, n - x, m - y});
            x += step;
            y += step;
            continue;
        }
        if (lines_.Line(x) != Line(y)) break;
        ++x;
        ++y;
    }
    return x;
}

std::size_t RestMap::CommonEnd(std::size_t n) const {
    const std::size_t most = std::min(n, count_);
    std::size_t tail = 0;
    while (tail < most) {
        const std::size_t j = count_ - 1 - tail;
        const std::size_t x = n - 1 - tail;
        const Run& run = RunOf(j);
        if (run.source != kOwn && run.source + (j - run.from) == x) {
            // Backwards, a matching run counts down to its first line at once: with from 10 and j
            // 14, five lines, cut to what `most` leaves.
            tail += std::min(j - run.from + 1, most - tail);
            continue;
        }
        if (lines_.Line(x) != Line(j)) break;
        ++tail;
    }
    return tail;
}

}  // namespace morvane
