// The encoding of a scheme file, and its texts converted for files in other encodings.
//
// A scheme is read in its own encoding: a byte-order mark says UTF-8 or UTF-16; without one,
// text that holds non-ASCII bytes and is valid UTF-8 is UTF-8 (what editors save today, also
// when the XML declaration still names a code page); otherwise the code page that the XML
// declaration names (windows-1251 or windows-1252), and code page 1251 when it names none of
// them. Names and values of the scheme are compared with, and written into, each INI file in
// that file's encoding: ConvertSchemeTexts gives the texts of a parsed scheme the form of
// another encoding.
#ifndef MORVANE_SCHEME_SCHEME_ENCODING_H_
#define MORVANE_SCHEME_SCHEME_ENCODING_H_

#include <string>
#include <string_view>

#include "morvane/platform/text_encoding.h"

namespace morvane {

namespace xml {
class Node;
}  // namespace xml

// What the parser reads of a scheme file, and how its texts are held.
struct SchemeText {
    std::string bytes;  // without a byte-order mark; a UTF-16 scheme turned into UTF-8
    TextEncoding encoding;
};

// Reads the encoding of a scheme file's bytes (see above). Throws std::runtime_error "the
// scheme is not well-formed UTF-16" for a UTF-16 byte-order mark before broken UTF-16.
SchemeText DecodeScheme(std::string_view bytes);

// Converts the value of every attribute below `root` from `from`'s form into `to`'s. An
// attribute the target cannot hold keeps its text, and its element gets the attribute
// kUnwritableTextAttribute (section_action.h) with that text, so that the element makes an
// action that only warns.
void ConvertSchemeTexts(xml::Node& root, const TextEncoding& from, const TextEncoding& to);

}  // namespace morvane

#endif  // MORVANE_SCHEME_SCHEME_ENCODING_H_
