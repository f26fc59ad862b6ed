/*
 * Checks the XML parser against tables of documents that must parse or fail, and tests its nesting
 * limit, its reuse, its error texts and a document read from a file. ParseText runs a fresh parser
 * over one string. On success it walks the tree with Dumper, which writes the whole tree as one
 * string, so a case can state the tree it expects as plain text. On failure the error code and
 * line are what the cases compare. A successful parse leaves the caller a document to delete,
 * while a failed one must leave the caller's pointer alone.
 */
#include "morvane/xml/xml_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "morvane/xml/xml_buffer.h"
#include "morvane/xml/xml_file_buffer.h"
#include "morvane/xml/xml_node.h"
#include "morvane/xml/xml_visitor.h"

namespace morvane::xml {
namespace {

// Writes a tree in a compact form: (name @attr="value" children...), "text", !"comment",
// #"cdata"; top-level nodes separated by blanks. Control characters appear escaped.
class Dumper : public XmlVisitor {
public:
    // Grows during the walk and is not cleared by the class, so each tree needs a new Dumper.
    std::string out;

    // The prefix keeps the kinds of leaf apart, since the same characters may stand in text, CDATA
    // or a comment: "x", #"x" and !"x" are three different nodes.
    bool VisitText(TextNode& node) override { return Leaf("", node.Text()); }
    bool VisitCdata(CdataNode& node) override { return Leaf("#", node.Text()); }
    bool VisitComment(CommentNode& node) override { return Leaf("!", node.Text()); }
    bool VisitAttribute(AttributeNode& node) override {
        // Attributes bring their own blank and marker, so they do not call Separate.
        out += " @" + node.Name() + "=" + Quote(node.Value());
        return true;
    }
    bool VisitElement(ElementNode& node) override {
        Separate();
        out += "(" + node.Name();
        // The default walk calls back into this object, so attributes and children land between
        // the parentheses: an element a with x=1 and the text t gives (a @x="1" "t"). Without this
        // call only the name would appear.
        const bool result = XmlVisitor::VisitElement(node);
        out += ")";
        return result;
    }

private:
    // Escapes line feed, carriage return and tab only. Quotes, backslashes and other bytes, NUL
    // included, pass unchanged, so the result is meant for comparing and cannot always be read
    // back unambiguously.
    static std::string Quote(const std::string& text) {
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '\n') {
                quoted += "\\n";
            } else if (c == '\r') {
                quoted += "\\r";
            } else if (c == '\t') {
                quoted += "\\t";
            } else {
                quoted += c;
            }
        }
        return quoted + "\"";
    }
    void Separate() {
        if (!out.empty() && out.back() != '(') out += ' ';
    }
    bool Leaf(const char* prefix, const std::string& text) {
        Separate();
        out += prefix + Quote(text);
        return true;
    }
};

// Code and line are copied from the parser whatever the outcome; tree stays empty when the parse
// fails.
struct ParseResult {
    bool ok = false;
    std::string tree;  // the dump on success
    std::uint32_t code = 0;
    std::int32_t line = 0;
};

ParseResult ParseText(const std::string& text) {
    MemoryBuffer buffer(text);
    XmlParser parser;
    DocumentNode* document = nullptr;
    ParseResult result;
    result.ok = parser.Parse(buffer, document);
    result.code = parser.ErrorCode();
    result.line = parser.ErrorLine();
    if (result.ok) {
        // The caller owns the tree after a successful parse. The smart pointer deletes it when
        // this block ends, also if the walk throws.
        std::unique_ptr<DocumentNode> owned(document);
        Dumper dumper;
        EXPECT_TRUE(owned->Accept(dumper));
        result.tree = dumper.out;
    } else {
        EXPECT_EQ(document, nullptr) << "out touched by a failed parse";
    }
    return result;
}

// Input and tree are std::string so that they can hold NUL bytes. Such a case must give its
// length, or the literal would end at the NUL: three bytes of start tag, one NUL and four of end
// tag make 8, and the dump of that tree has 7.
struct GoodCase {
    const char* name;
    std::string input;
    std::string tree;
};

TEST(XmlParserTest, AcceptedDocuments) {
    // White space outside the root also becomes text nodes of the document, whereas the
    // declaration leaves no node. A line break after the declaration therefore shows up in the
    // expected tree, in front of the root.
    const GoodCase cases[] = {
        {"empty element", "<a/>", "(a)"},
        {"element without content", "<a></a>", "(a)"},
        {"declaration and CR LF", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<a/>",
         "\"\\r\\n\" (a)"},
        {"declaration content not checked", "<?xml version='9' anything?><a/>", "(a)"},
        {"comments and whitespace around the root",
         "<!-- c1 -->\n<a x=\"1\" y='2' z = \"3\" />\n<!--c2-->",
         "!\" c1 \" \"\\n\" (a @x=\"1\" @y=\"2\" @z=\"3\") \"\\n\" !\"c2\""},
        {"values verbatim, other quote inside, line break kept",
         "<a v=\"&amp;\n&#65;\" w='say \"hi\"'></a>", "(a @v=\"&amp;\\n&#65;\" @w=\"say \"hi\"\")"},
        {"duplicate attributes kept in order", "<a x=\"1\" x=\"2\"/>", "(a @x=\"1\" @x=\"2\")"},
        {"mixed content in order", "<a>hi<b/> <!--c--><![CDATA[<x> ] ]] ]>]]>tail</a>",
         "(a \"hi\" (b) \" \" !\"c\" #\"<x> ] ]] ]>\" \"tail\")"},
        {"whitespace between children becomes text", "<a>\n  <b>t</b>\n</a>",
         "(a \"\\n  \" (b \"t\") \"\\n\")"},
        {"single dashes in a comment", "<a><!-- a - b -- c --><!----></a>",
         "(a !\" a - b -- c \" !\"\")"},
        {"comment ending at the last byte", "<a/><!--x-->", "(a) !\"x\""},
        {"name characters", "<_x:y-z.1 a:b-c_d.e=\"v\"></_x:y-z.1>", "(_x:y-z.1 @a:b-c_d.e=\"v\")"},
        {"code page 1251 names and text",
         "<\xC8\xEC\xFF \xB8\xEB\xEA\xE0='\xC0'>\xE7</\xC8\xEC\xFF>",
         "(\xC8\xEC\xFF @\xB8\xEB\xEA\xE0=\"\xC0\" \"\xE7\")"},
        {"whitespace inside tags", "<a\r\n\tx='1'\n></a \n>", "(a @x=\"1\")"},
        {"entities and DTD-like text are plain text", "<a>&lt;&#1;</a>", "(a \"&lt;&#1;\")"},
        {"NUL bytes are kept", std::string("<a>\0</a>", 8), std::string("(a \"\0\")", 7)},
    };
    for (const auto& c : cases) {
        const ParseResult result = ParseText(c.input);
        // EXPECT lets the remaining cases run after one has failed; the name tells which case it
        // was.
        EXPECT_TRUE(result.ok) << c.name << ": code " << result.code;
        EXPECT_EQ(result.tree, c.tree) << c.name;
    }
}

// A line of -1 means that the parser reports no line for the failure.
struct BadCase {
    const char* name;
    std::string input;
    std::uint32_t code;
    std::int32_t line;
};

TEST(XmlParserTest, RejectedDocumentsReportCodeAndLine) {
    const BadCase cases[] = {
        {"empty input", "", kXmlNeedNodeStart, -1},
        {"only whitespace and comments", "  \n<!-- c -->\n", kXmlNeedNodeStart, -1},
        {"byte-order mark", "\xEF\xBB\xBF<a/>", kXmlNeedNodeStart, -1},
        {"whitespace before the declaration", " <?xml version='1.0'?><a/>", kXmlNeedNodeName, 1},
        {"comment before the declaration", "<!--c-->\n<?xml?><a/>", kXmlNeedNodeName, 2},
        {"document type declaration", "<!DOCTYPE a>\n<a/>", kXmlNeedNodeName, 1},
        {"processing instruction inside", "<a>\n<?pi?></a>", kXmlNeedNodeEnd, 2},
        {"attributes not separated", "<a x=\"1\"y=\"2\"/>", kXmlPatternIncorrect, 1},
        {"unterminated attribute value", "<a x='1></a>", kXmlPatternIncorrect, 1},
        {"start tag without >", "<a", kXmlPatternIncorrect, 1},
        {"end tags differ", "<a>\n</b>", kXmlTagMismatch, 2},
        {"end tag names differ in case", "<a></A>", kXmlTagMismatch, 1},
        {"end tag missing", "<a>\ntext", kXmlNeedNodeEnd, 1},
        {"end tag missing after a child", "<a>\n<b>\n</b>\n", kXmlNeedNodeEnd, 3},
        {"end tag without name", "<a></>", kXmlNeedEndTagName, 1},
        {"end tag without > inside another", "<a><b></b</a>", kXmlNeedNodeEnd, 1},
        {"failed child is reported by its parent", "<a>\n\n\n<b>\n</a>", kXmlNeedNodeEnd, 4},
        {"unterminated comment inside", "<a><!-- x</a>", kXmlNeedNodeEnd, 1},
        {"unterminated CDATA inside", "<a><![CDATA[x</a>", kXmlNeedNodeEnd, 1},
        {"unterminated comment before the root", "<!-- x <a/>", kXmlNeedNodeName, 1},
        {"text after the root", "<a>\n</a>\nx", kXmlRestNotEmpty, 2},
        {"second root", "<a/><b/>", kXmlRestNotEmpty, -1},
        {"unterminated comment after the root", "<a/><!--", kXmlRestNotEmpty, -1},
        {"CR alone does not start a line", "<a>\r\r</b>", kXmlTagMismatch, 1},
        {"lone <", "<", kXmlNeedNodeName, 1},
        {"name starting with a digit", "<1a/>", kXmlNeedNodeName, 1},
        {"name starting with a sign that is no letter", "<\xB5/>", kXmlNeedNodeName, 1},
        {"text only", "a", kXmlNeedNodeStart, -1},
    };
    for (const auto& c : cases) {
        const ParseResult result = ParseText(c.input);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.line, c.line) << c.name;
    }
}

// Builds elements nested inside one another, with the separator after each start tag and none
// between the end tags. With a line feed as separator, the start tag of level n stands on line n.
std::string Nested(int levels, const char* separator) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += std::string("<e>") + separator;
    for (int i = 0; i < levels; ++i) text += "</e>";
    return text;
}

TEST(XmlParserTest, NestingIsBounded) {
    // The deepest nesting allowed parses, and its tree can be walked.
    const ParseResult deepest = ParseText(Nested(kMaxNestingDepth, ""));
    // ParseText has also dumped this tree, so the test ties two limits together: a tree of exactly
    // kMaxNestingDepth levels must pass both the parser and the default element walk, which throws
    // beyond that depth.
    EXPECT_TRUE(deepest.ok);

    // One level more fails at once with its own code, at the line of the element too deep.
    const ParseResult tooDeep = ParseText(Nested(kMaxNestingDepth + 1, "\n"));
    EXPECT_FALSE(tooDeep.ok);
    EXPECT_EQ(tooDeep.code, kXmlNestingTooDeep);
    // Each start tag is followed by one line feed, so the first element beyond the limit opens on
    // line kMaxNestingDepth + 1.
    EXPECT_EQ(tooDeep.line, kMaxNestingDepth + 1);

    std::string emptyTooDeep = Nested(kMaxNestingDepth, "");
    // A start tag is 3 bytes long, so this offset lies just behind the innermost one. The inserted
    // element is one level too deep although it has no content, which shows that empty-element
    // tags count towards the depth as well.
    emptyTooDeep.insert(kMaxNestingDepth * 3, "<e/>");
    EXPECT_EQ(ParseText(emptyTooDeep).code, kXmlNestingTooDeep);

    // Far deeper input neither overflows the stack nor takes long.
    std::string unclosed;
    for (int i = 0; i < 100000; ++i) unclosed += "<e>";
    // The first input has all its end tags and the second has none; both must stop at the limit,
    // before the end tags matter.
    for (const std::string& input : {Nested(100000, ""), unclosed}) {
        const ParseResult huge = ParseText(input);
        EXPECT_FALSE(huge.ok);
        EXPECT_EQ(huge.code, kXmlNestingTooDeep);
        // Neither input contains a line break.
        EXPECT_EQ(huge.line, 1);
    }
}

// Reuses one parser for several inputs, so that a code or line left over from an earlier parse
// would show up in a later check.
TEST(XmlParserTest, EveryParseStartsAfresh) {
    XmlParser parser;
    EXPECT_EQ(parser.ErrorLine(), -1);
    DocumentNode* document = nullptr;
    EXPECT_FALSE(parser.Parse(MemoryBuffer("<a>\n</b>"), document));
    EXPECT_EQ(parser.ErrorLine(), 2);
    EXPECT_FALSE(parser.Parse(MemoryBuffer("x"), document));
    EXPECT_EQ(parser.ErrorCode(), kXmlNeedNodeStart);
    EXPECT_EQ(parser.ErrorLine(), -1);
    ASSERT_TRUE(parser.Parse(MemoryBuffer("<a/>"), document));
    delete document;
    // Clears the pointer to the deleted tree, because the next parse is expected to fail and would
    // not replace it.
    document = nullptr;
    // A file that cannot be opened looks like empty input to the parser and gives the same code.
    EXPECT_FALSE(parser.Parse(XmlFileBuffer("missing.xml"), document));
    EXPECT_EQ(parser.ErrorCode(), kXmlNeedNodeStart);
}

// The position in the array is the error code. The first and last entries, 0 and 14, check that
// codes outside the known range get the general text.
TEST(XmlParserTest, ErrorTexts) {
    const char* const texts[] = {"Unexpected error",
                                 "Wrong magic xml-prefix",
                                 "String pattern incorrect",
                                 "Need comment start tag",
                                 "Need comment end tag",
                                 "Rest of file not empty",
                                 "Need node start tag",
                                 "Need attribute start tag",
                                 "Need node end tag",
                                 "Need attribute start tag",
                                 "Start and end node tag is different",
                                 "Need data start tag",
                                 "Need data end tag",
                                 "Node nesting deeper than 256 levels",
                                 "Unexpected error"};
    for (std::uint32_t code = 0; code < std::size(texts); ++code) {
        EXPECT_EQ(XmlParser::TextOf(code), texts[code]) << code;
    }
    XmlParser parser;
    DocumentNode* document = nullptr;
    ASSERT_FALSE(parser.Parse(MemoryBuffer("<a></b>"), document));
    EXPECT_EQ(parser.ErrorText(), "Start and end node tag is different");
}

TEST(XmlParserTest, ParsesAFile) {
    const std::string scheme =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
        "<Convert file=\"a.ini\">\r\n"
        "  <Section section_name=\"\xD1\xE5\xEA\xF6\xE8\xFF\"/>\r\n"  // "Секция"
        "</Convert>\r\n";
    {
        // Binary mode keeps the CR LF pairs as written; text mode on Windows would add another CR
        // to each. The enclosing block closes the stream, and so flushes it, before the file is
        // opened for reading.
        std::ofstream out("scheme.xml", std::ios::binary);
        out << scheme;
    }
    XmlWindowsFileBuffer buffer("scheme.xml");
    ASSERT_TRUE(buffer.Ok());
    XmlParser parser;
    DocumentNode* document = nullptr;
    ASSERT_TRUE(parser.Parse(buffer, document));
    std::unique_ptr<DocumentNode> owned(document);
    Dumper dumper;
    owned->Accept(dumper);
    // The indentation and the line breaks, including the one behind the root, must come back as
    // text nodes with their CR intact, and the code page 1251 bytes must come back unconverted.
    EXPECT_EQ(dumper.out,
              "\"\\r\\n\" (Convert @file=\"a.ini\" \"\\r\\n  \" "
              "(Section @section_name=\"\xD1\xE5\xEA\xF6\xE8\xFF\") \"\\r\\n\") \"\\r\\n\"");
}

}  // namespace
}  // namespace morvane::xml
