#include "morvane/ini/line_scanner.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvane {

namespace {

#if defined(__SSE2__)
// The bytes of `block` that equal `c`, as a bit mask.
template <char c>
unsigned Hits(__m128i block) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}
#endif

// The first byte in [from, end) that is one of `kSet`, or `end`.
template <char... kSet>
const char* FindAny(const char* from, const char* end) {
#if defined(__SSE2__)
    while (end - from >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const unsigned mask = (Hits<kSet>(block) | ...);
        if (mask != 0) return from + std::countr_zero(mask);
        from += 16;
    }
#endif
    while (from != end && ((*from != kSet) && ...)) ++from;
    return from;
}

}  // namespace

bool LineScanner::Next(std::string_view& line, std::size_t& equals) {
    if (next_ == end_) return false;
    const char* const begin = next_;
    const char* stop = FindAny<'\r', '\n', '='>(begin, end_);
    equals = std::string_view::npos;
    if (stop != end_ && *stop == '=') {
        equals = static_cast<std::size_t>(stop - begin);
        stop = FindAny<'\r', '\n'>(stop + 1, end_);
    }
    line = std::string_view(begin, static_cast<std::size_t>(stop - begin));
    next_ = stop;
    if (next_ != end_) {
        // CR LF is one line end.
        if (*next_ == '\r' && next_ + 1 != end_ && next_[1] == '\n') ++next_;
        ++next_;
    }
    return true;
}

}  // namespace morvane
