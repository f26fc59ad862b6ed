#include "morvane/xml/xml_parser.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "morvane/platform/cp1251.h"
#include "morvane/xml/xml_buffer.h"
#include "morvane/xml/xml_node.h"

namespace morvane::xml {

namespace {

// Names are matched by the letter classes of code page 1251, whatever locale the process
// runs in, so Cyrillic letters count as letters.
bool IsLetter(unsigned char c) { return morvane::IsAlpha1251(c); }
bool IsDigit(unsigned char c) { return morvane::IsDigit(c); }
bool IsWhitespace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameStart(unsigned char c) { return IsLetter(c) || c == '_' || c == ':'; }
bool IsNameByte(unsigned char c) {
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '-' || c == '.' || c == ':';
}

// Where the parse stands. Small, so a step that fails restores it by copy.
struct Cursor {
    std::uint32_t offset = 0;  // of the next byte
    std::uint32_t line = 1;
};

// Thrown when an element starts deeper than kMaxNestingDepth: the parse is abandoned at once,
// without the backtracking that would bury the reason under a later code.
struct NestingTooDeep {};

// The grammar. Every step that fails restores the cursor, so it consumes nothing; only the
// error code and the error line survive a failure.
class Grammar {
public:
    Grammar(const Buffer& buffer, std::uint32_t& errorCode, std::int32_t& errorLine)
        : data_(buffer.Data()), size_(buffer.Size()), code_(errorCode), errorLine_(errorLine) {
        if (data_ == nullptr) {  // a buffer that is not ok: parse it as empty input
            data_ = "";
            size_ = 0;
        }
    }

    // The whole input: declaration, comments and whitespace, the root element, comments and
    // whitespace, end of input. Null on failure.
    std::unique_ptr<DocumentNode> Document() {
        code_ = kXmlWrongPrefix;
        auto document = std::make_unique<DocumentNode>();
        Declaration();
        Miscellany(*document);
        std::unique_ptr<ElementNode> root = Element();
        if (!root) return nullptr;
        document->AddChild(root.release());
        Miscellany(*document);
        if (cursor_.offset < size_) {
            code_ = kXmlRestNotEmpty;
            return nullptr;
        }
        return document;
    }

private:
    std::uint32_t Remaining() const { return size_ - cursor_.offset; }
    std::string_view Rest() const { return {data_ + cursor_.offset, Remaining()}; }
    unsigned char Current() const { return static_cast<unsigned char>(data_[cursor_.offset]); }

    void Advance(std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (data_[cursor_.offset] == '\n') ++cursor_.line;
            ++cursor_.offset;
        }
    }

    static int LineNumber(const Cursor& at) {
        constexpr auto kMax = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
        return static_cast<int>(at.line < kMax ? at.line : kMax);
    }

    void RecordErrorLine() {
        constexpr auto kMax = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
        errorLine_ = static_cast<std::int32_t>(cursor_.line < kMax ? cursor_.line : kMax);
    }

    // Matches `literal` byte for byte at the cursor.
    bool Literal(std::string_view literal) {
        code_ = kXmlPatternIncorrect;
        if (Remaining() < literal.size()) return false;
        if (std::memcmp(data_ + cursor_.offset, literal.data(), literal.size()) != 0) return false;
        Advance(static_cast<std::uint32_t>(literal.size()));
        return true;
    }

    // Finds the first `terminator` at or after the cursor; `text` (if given) receives the
    // bytes before it. With `consume` the cursor ends behind the terminator, else on it.
    bool ScanTo(std::string_view terminator, std::string* text, bool consume = true) {
        code_ = kXmlPatternIncorrect;
        const std::string_view rest = Rest();
        const std::size_t at = rest.find(terminator);
        if (at == std::string_view::npos) return false;
        if (text != nullptr) text->assign(rest.data(), at);
        Advance(static_cast<std::uint32_t>(at + (consume ? terminator.size() : 0)));
        return true;
    }

    // Skips space, tab, CR and LF; `text` (if given) receives what was skipped. True when at
    // least one byte was skipped.
    bool Whitespace(std::string* text) {
        const std::uint32_t start = cursor_.offset;
        while (cursor_.offset < size_ && IsWhitespace(Current())) Advance(1);
        if (text != nullptr) text->assign(data_ + start, cursor_.offset - start);
        return cursor_.offset > start;
    }

    // A name. Sets no error code.
    bool Name(std::string& name) {
        if (cursor_.offset >= size_ || !IsNameStart(Current())) return false;
        const std::uint32_t start = cursor_.offset;
        Advance(1);
        while (cursor_.offset < size_ && IsNameByte(Current())) Advance(1);
        name.assign(data_ + start, cursor_.offset - start);
        return true;
    }

    // "<?xml ... ?>", recognised only at the first byte; never an error by itself.
    void Declaration() {
        if (cursor_.offset != 0) return;
        const Cursor start = cursor_;
        if (!Literal("<?xml") || !ScanTo("?>", nullptr)) cursor_ = start;
    }

    // Comments and whitespace runs at document level, each kept as a node.
    void Miscellany(DocumentNode& document) {
        for (;;) {
            if (std::unique_ptr<CommentNode> comment = Comment()) {
                document.AddChild(comment.release());
                continue;
            }
            std::string space;
            if (Whitespace(&space)) {
                document.AddChild(new TextNode(std::move(space)));
                continue;
            }
            return;
        }
    }

    std::unique_ptr<CommentNode> Comment() {
        std::string text;
        if (!Delimited("<!--", "-->", kXmlNeedCommentStart, kXmlNeedCommentEnd, &text)) {
            return nullptr;
        }
        return std::make_unique<CommentNode>(std::move(text));
    }

    std::unique_ptr<CdataNode> Cdata() {
        std::string text;
        if (!Delimited("<![CDATA[", "]]>", kXmlNeedCdataStart, kXmlNeedCdataEnd, &text)) {
            return nullptr;
        }
        return std::make_unique<CdataNode>(std::move(text));
    }

    // Reads `open`, then everything up to `close` into text. Without `open` the error is
    // openCode; without `close` it is closeCode and the cursor goes back to where it was.
    bool Delimited(const char* open, const char* close, XmlError openCode, XmlError closeCode,
                   std::string* text) {
        const Cursor start = cursor_;
        if (!Literal(open)) {
            code_ = openCode;
            return false;
        }
        if (!ScanTo(close, text)) {
            code_ = closeCode;
            cursor_ = start;
            return false;
        }
        return true;
    }

    // Whitespace (at least one byte), name, optional whitespace, "=", optional whitespace,
    // a value in double or single quotes. No error code of its own.
    std::unique_ptr<AttributeNode> Attribute() {
        const Cursor start = cursor_;
        std::string name;
        std::string value;
        if (Whitespace(nullptr) && Name(name)) {
            Whitespace(nullptr);
            if (Literal("=")) {
                Whitespace(nullptr);
                bool quoted = false;
                if (Literal("\"")) {
                    quoted = ScanTo("\"", &value);
                } else if (Literal("'")) {
                    quoted = ScanTo("'", &value);
                }
                if (quoted) {
                    return std::make_unique<AttributeNode>(std::move(name), std::move(value));
                }
            }
        }
        cursor_ = start;
        return nullptr;
    }

    void Attributes(ElementNode& element) {
        while (std::unique_ptr<AttributeNode> attribute = Attribute()) {
            element.AddAttribute(attribute.release());
        }
    }

    // Called once the name of a start tag has been read: an element at depth_ + 1 levels.
    void CheckDepth() {
        if (depth_ >= kMaxNestingDepth) {
            RecordErrorLine();
            throw NestingTooDeep{};
        }
    }

    // An empty element, else an element with content.
    std::unique_ptr<ElementNode> Element() {
        if (std::unique_ptr<ElementNode> element = EmptyElement()) return element;
        return ElementWithContent();
    }

    // "<" name attributes whitespace "/>".
    std::unique_ptr<ElementNode> EmptyElement() {
        const Cursor start = cursor_;
        if (!Literal("<")) {
            code_ = kXmlNeedNodeStart;
            return nullptr;
        }
        std::string name;
        if (!Name(name)) {
            code_ = kXmlNeedNodeName;
            cursor_ = start;
            return nullptr;
        }
        CheckDepth();
        auto element = std::make_unique<ElementNode>(std::move(name));
        element->SetLine(LineNumber(start));
        Attributes(*element);
        Whitespace(nullptr);
        if (!Literal("/>")) {
            cursor_ = start;
            return nullptr;
        }
        return element;
    }

    // "<" name attributes whitespace ">" content "</" name whitespace ">".
    std::unique_ptr<ElementNode> ElementWithContent() {
        const Cursor start = cursor_;
        if (!Literal("<")) {
            code_ = kXmlNeedNodeStart;
            return nullptr;
        }
        std::string name;
        if (!Name(name)) {
            RecordErrorLine();
            code_ = kXmlNeedNodeName;
            cursor_ = start;
            return nullptr;
        }
        CheckDepth();
        auto element = std::make_unique<ElementNode>(name);
        element->SetLine(LineNumber(start));
        Attributes(*element);
        Whitespace(nullptr);
        if (!Literal(">")) {
            RecordErrorLine();
            cursor_ = start;
            return nullptr;
        }

        ++depth_;
        Content(*element);
        --depth_;

        if (!Literal("</")) {
            RecordErrorLine();
            code_ = kXmlNeedNodeEnd;
            cursor_ = start;
            return nullptr;
        }
        std::string endName;
        if (!Name(endName)) {
            code_ = kXmlNeedEndTagName;
            cursor_ = start;
            return nullptr;
        }
        if (endName != name) {
            code_ = kXmlTagMismatch;
            cursor_ = start;
            return nullptr;
        }
        Whitespace(nullptr);
        if (!Literal(">")) {
            code_ = kXmlNeedNodeEnd;
            cursor_ = start;
            return nullptr;
        }
        return element;
    }

    // Child elements, comments, CDATA sections and text up to the next "<", in any order,
    // until none of them can be read. Every item read consumes at least one byte.
    void Content(ElementNode& element) {
        for (;;) {
            if (std::unique_ptr<ElementNode> child = Element()) {
                element.AddChild(child.release());
                continue;
            }
            if (std::unique_ptr<CommentNode> comment = Comment()) {
                element.AddChild(comment.release());
                continue;
            }
            if (std::unique_ptr<CdataNode> cdata = Cdata()) {
                element.AddChild(cdata.release());
                continue;
            }
            const Cursor start = cursor_;
            std::string text;
            if (ScanTo("<", &text, /*consume=*/false) && !text.empty()) {
                element.AddChild(new TextNode(std::move(text)));
                continue;
            }
            cursor_ = start;
            return;
        }
    }

    const char* data_;
    std::uint32_t size_;
    Cursor cursor_;
    int depth_ = 0;  // elements open around the cursor
    std::uint32_t& code_;
    std::int32_t& errorLine_;
};

}  // namespace

bool XmlParser::Parse(const Buffer& buffer, DocumentNode*& out) {
    errorCode_ = kXmlWrongPrefix;
    errorLine_ = -1;
    std::unique_ptr<DocumentNode> document;
    try {
        document = Grammar(buffer, errorCode_, errorLine_).Document();
    } catch (const NestingTooDeep&) {
        errorCode_ = kXmlNestingTooDeep;
        return false;
    }
    if (!document) return false;
    out = document.release();
    return true;
}

std::string XmlParser::TextOf(std::uint32_t code) {
    switch (code) {
        case kXmlWrongPrefix:
            return "Wrong magic xml-prefix";
        case kXmlPatternIncorrect:
            return "String pattern incorrect";
        case kXmlNeedCommentStart:
            return "Need comment start tag";
        case kXmlNeedCommentEnd:
            return "Need comment end tag";
        case kXmlRestNotEmpty:
            return "Rest of file not empty";
        case kXmlNeedNodeStart:
            return "Need node start tag";
        case kXmlNeedNodeName:
            return "Need attribute start tag";
        case kXmlNeedNodeEnd:
            return "Need node end tag";
        case kXmlNeedEndTagName:
            return "Need attribute start tag";
        case kXmlTagMismatch:
            return "Start and end node tag is different";
        case kXmlNeedCdataStart:
            return "Need data start tag";
        case kXmlNeedCdataEnd:
            return "Need data end tag";
        case kXmlNestingTooDeep:
            return "Node nesting deeper than 256 levels";
        default:
            return "Unexpected error";
    }
}

}  // namespace morvane::xml
