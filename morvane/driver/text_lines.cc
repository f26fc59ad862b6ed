#include "morvane/driver/text_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace morvane {

namespace {

// The line feeds of eight bytes of text, as the high bit of each byte that is one.
std::uint64_t FeedsIn(const char* bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Fu;
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    const std::uint64_t x = word ^ (kOnes * '\n');
    // A byte's high bit ends up set where all of the byte is zero in x.
    return ~(((x & kLow) + kLow) | x | kLow);
}

// The number of line feeds among eight bytes of text.
std::size_t FeedCount(const char* bytes) {
    // The high bits brought down to the low bit of each byte, then summed into the top byte.
    return static_cast<std::size_t>(((FeedsIn(bytes) >> 7) * 0x0101010101010101u) >> 56);
}

// The same among 32 bytes.
std::size_t FeedCount32(const char* bytes) {
    // Each byte of the sum counts at most four feeds, so the bytes do not overflow.
    const std::uint64_t ones = (FeedsIn(bytes) >> 7) + (FeedsIn(bytes + 8) >> 7) +
                               (FeedsIn(bytes + 16) >> 7) + (FeedsIn(bytes + 24) >> 7);
    return static_cast<std::size_t>((ones * 0x0101010101010101u) >> 56);
}

}  // namespace

std::size_t CountLines(std::string_view text) {
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + 32 <= text.size(); at += 32) count += FeedCount32(text.data() + at);
    for (; at + 8 <= text.size(); at += 8) count += FeedCount(text.data() + at);
    for (; at < text.size(); ++at) count += text[at] == '\n' ? 1 : 0;
    return count;
}

std::size_t CommonLength(const char* a, const char* b, std::size_t size) {
    constexpr std::size_t kBlock = 4096;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t block = std::min(kBlock, size - at);
        if (std::memcmp(a + at, b + at, block) != 0) break;
        at += block;
    }
    while (at < size && a[at] == b[at]) ++at;
    return at;
}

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
std::size_t SkipLines(std::string_view text, std::size_t count, std::size_t& passed) {
    passed = 0;
    std::size_t at = 0;
    while (passed < count && at + 32 <= text.size()) {
        const std::size_t inBlock = FeedCount32(text.data() + at);
        if (passed + inBlock >= count) break;
        passed += inBlock;
        at += 32;
    }
    while (passed < count && at + 8 <= text.size()) {
        const std::size_t inWord = FeedCount(text.data() + at);
        if (passed + inWord >= count) break;
        passed += inWord;
        at += 8;
    }
    while (passed < count && at < text.size()) {
        const void* feed = std::memchr(text.data() + at, '\n', text.size() - at);
        if (feed == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const char*>(feed) - text.data()) + 1;
        ++passed;
    }
    // Fewer lines than asked for: the blocks passed may end within a last line that has no
    // line feed, and the lines passed end before it.
    if (passed < count && at > 0 && text[at - 1] != '\n') {
        at = passed == 0 ? 0 : text.rfind('\n', at - 1) + 1;
    }
    return at;
}

// The same from `start` on, a last line without a line feed passed as well.
std::size_t TextLines::SkipLines(std::size_t start, std::size_t count, std::size_t& passed) const {
    std::size_t at = start + morvane::SkipLines(text_.substr(start), count, passed);
    if (passed < count && at < text_.size()) {
        at = text_.size();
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
