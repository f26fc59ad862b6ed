// XmlParser: reads a Buffer into a DocumentNode tree.
//
// The accepted language is a small subset of XML: an optional declaration "<?xml ... ?>" at
// the very first byte (its content is not checked), comments, CDATA sections, elements with
// attributes in single or double quotes, and text. No entities or character references are
// decoded, no encoding is known: every byte is kept as it stands. Element nesting is bounded
// by kMaxNestingDepth. See docs/morvane-xml.md for the grammar and the error codes.
//
// The grammar backtracks: alternatives are tried in order and a failed one consumes nothing
// but leaves its error code behind, so the reported code is that of the last step that
// failed, not always of the first fault in the file.
//
// One parser per parse, used by one thread.
#ifndef MORVANE_XML_XML_PARSER_H_
#define MORVANE_XML_XML_PARSER_H_

#include <cstdint>
#include <string>

namespace morvane::xml {

class Buffer;
class DocumentNode;

// Error codes; XmlParser::ErrorText gives their texts.
enum XmlError : std::uint32_t {
    kXmlWrongPrefix = 1,       // a parse started; never reported after a parse
    kXmlPatternIncorrect = 2,  // a required literal is missing
    kXmlNeedCommentStart = 3,  // "<!--" expected
    kXmlNeedCommentEnd = 4,    // "-->" missing
    kXmlRestNotEmpty = 5,      // more than comments and whitespace after the root element
    kXmlNeedNodeStart = 6,     // "<" expected
    kXmlNeedNodeName = 7,      // no name after "<"
    kXmlNeedNodeEnd = 8,       // end tag "</" or its ">" missing
    kXmlNeedEndTagName = 9,    // no name after "</"
    kXmlTagMismatch = 10,      // end tag names another element
    kXmlNeedCdataStart = 11,   // "<![CDATA[" expected
    kXmlNeedCdataEnd = 12,     // "]]>" missing
    kXmlNestingTooDeep = 13,   // an element nested deeper than kMaxNestingDepth
};

class XmlParser {
public:
    XmlParser() = default;
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Parses the whole buffer. On success stores a new document in `out` (the caller owns and
    // deletes it) and returns true. On failure returns false, leaves `out` untouched, keeps no
    // partial tree, and ErrorCode()/ErrorText()/ErrorLine() describe the failure. Throws only
    // std::bad_alloc. The buffer must stay alive during the call only: the tree holds copies.
    // A buffer without data parses as empty input (code 6).
    bool Parse(const Buffer& buffer, DocumentNode*& out);

    // The code left by the last parse (1 before any).
    std::uint32_t ErrorCode() const { return errorCode_; }
    // The text of ErrorCode(), as a new string.
    std::string ErrorText() const { return TextOf(errorCode_); }
    // The line (from 1) recorded at the last of these events of the last parse: a "<" not
    // followed by a name (which every end tag meets when it is first tried as a child), a
    // start tag without its ">", an element without its "</"; -1 when none occurred. After a
    // nesting failure, the line of the element that was too deep.
    std::int32_t ErrorLine() const { return errorLine_; }

    // The text of any code; "Unexpected error" for a code the parser never sets.
    static std::string TextOf(std::uint32_t code);

private:
    std::uint32_t errorCode_ = kXmlWrongPrefix;
    std::int32_t errorLine_ = -1;
};

}  // namespace morvane::xml

#endif  // MORVANE_XML_XML_PARSER_H_
