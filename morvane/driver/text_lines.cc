#include "morvane/driver/text_lines.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace morvane {

// Where the line after the one at `start` starts (the text's end after the last line).
std::size_t TextLines::NextStart(std::size_t start) const {
    const void* feed = std::memchr(text_.data() + start, '\n', text_.size() - start);
    return feed == nullptr
               ? text_.size()
               : static_cast<std::size_t>(static_cast<const char*>(feed) - text_.data()) + 1;
}

// Where the line `count` lines after the one at `start` starts, and how many lines were
// passed (fewer at the text's end, which is then the place). Eight bytes at a time: the line
// feeds of a word are counted without looking at them one by one.
std::size_t TextLines::SkipLines(std::size_t start, std::size_t count, std::size_t& passed) const {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Fu;
    passed = 0;
    std::size_t at = start;
    while (passed < count && at + 8 <= text_.size()) {
        std::uint64_t word;
        std::memcpy(&word, text_.data() + at, 8);
        const std::uint64_t x = word ^ (kOnes * '\n');
        // The high bit of each byte that is zero in x, that is a line feed in the word.
        const std::uint64_t feeds = ~(((x & kLow) + kLow) | x | kLow);
        const std::size_t inWord = static_cast<std::size_t>(std::popcount(feeds));
        if (passed + inWord >= count) break;
        passed += inWord;
        at += 8;
    }
    while (passed < count && at < text_.size()) {
        at = NextStart(at);
        ++passed;
    }
    return at;
}

void TextLines::IndexTo(std::size_t i) const {
    while (scanned_ <= i && scannedAt_ < text_.size()) {
        if (scanned_ % kStep == 0) starts_.push_back(scannedAt_);
        std::size_t passed;
        scannedAt_ = SkipLines(scannedAt_, kStep - scanned_ % kStep, passed);
        scanned_ += passed;
    }
}

bool TextLines::Has(std::size_t i) const {
    IndexTo(i);
    return i < scanned_;
}

std::size_t TextLines::Start(std::size_t i) const {
    IndexTo(i);
    if (i >= scanned_) return text_.size();
    std::size_t line = i - i % kStep;
    std::size_t start = starts_[i / kStep];
    for (const Recent& recent : recent_) {
        if (recent.line <= i && recent.line > line) {
            line = recent.line;
            start = recent.start;
        }
    }
    for (; line < i; ++line) start = NextStart(start);
    recent_[nextRecent_] = Recent{i, start};
    nextRecent_ = (nextRecent_ + 1) % recent_.size();
    return start;
}

std::string_view TextLines::Line(std::size_t i) const {
    const std::size_t start = Start(i);
    std::size_t end = NextStart(start);
    if (end > start && text_[end - 1] == '\n') --end;
    return text_.substr(start, end - start);
}

}  // namespace morvane
