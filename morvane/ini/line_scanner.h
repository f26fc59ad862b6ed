// Splitting a text into lines, finding each line's first '=' on the way.
//
// A line ends at LF, CR LF or a lone CR; the line end is not part of the line, and a last line
// without a line end is still a line. So no line holds a CR or an LF. Each byte is looked at
// once (where the processor allows, sixteen at a time): the line end and the first '=' come
// from the same pass.
#ifndef MORVANE_INI_LINE_SCANNER_H_
#define MORVANE_INI_LINE_SCANNER_H_

#include <cstddef>
#include <string_view>

namespace morvane {

class LineScanner {
public:
    explicit LineScanner(std::string_view text)
        : next_(text.data()), end_(text.data() + text.size()) {}

    // The next line and the position of its first '=' (npos when it has none); false at the
    // end of the text.
    bool Next(std::string_view& line, std::size_t& equals);

private:
    const char* next_;
    const char* end_;
};

}  // namespace morvane

#endif  // MORVANE_INI_LINE_SCANNER_H_
