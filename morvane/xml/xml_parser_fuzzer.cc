// Feeds arbitrary bytes to the scheme XML parser and walks whatever tree it builds, as the
// scheme loader does: every element visited, attributes looked up by name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "morvane/xml/xml_buffer.h"
#include "morvane/xml/xml_node.h"
#include "morvane/xml/xml_parser.h"
#include "morvane/xml/xml_value.h"
#include "morvane/xml/xml_visitor.h"

namespace morvane {

namespace {

using namespace xml;

// Visits every node; for each element looks up an attribute over its subtree, as the loader
// looks up section attributes.
class WalkEverything : public XmlVisitor {
public:
    bool VisitText(TextNode& node) override { return Touch(node.Text()); }
    bool VisitCdata(CdataNode& node) override { return Touch(node.Text()); }
    bool VisitComment(CommentNode& node) override { return Touch(node.Text()); }
    bool VisitAttribute(AttributeNode& node) override {
        return Touch(node.Name()) && Touch(node.Value());
    }
    bool VisitElement(ElementNode& node) override {
        xml::XmlValue lookup(node.Name());
        lookup.VisitElement(node);
        if (!lookup.Found() && !lookup.Value().empty()) std::abort();
        return XmlVisitor::VisitElement(node);
    }

    std::size_t bytes = 0;

private:
    bool Touch(const std::string& text) {
        bytes += text.size();
        return true;
    }
};

int FuzzOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryBuffer buffer(std::string(reinterpret_cast<const char*>(data), size));
    XmlParser parser;
    DocumentNode* document = nullptr;
    if (!parser.Parse(buffer, document)) {
        // A failed parse reports a code with its text, and never one of the codes that a
        // later step always overwrites (1, 3, 4, 11, 12).
        const std::uint32_t code = parser.ErrorCode();
        const bool reportable = code == kXmlPatternIncorrect ||
                                (code >= kXmlRestNotEmpty && code <= kXmlTagMismatch) ||
                                code == kXmlNestingTooDeep;
        if (!reportable || parser.ErrorText() == "Unexpected error" || document != nullptr) {
            std::abort();
        }
        return 0;
    }
    std::unique_ptr<DocumentNode> owned(document);
    WalkEverything walk;
    owned->Accept(walk);
    // Texts, attribute names and values are copies of disjoint runs of the input.
    if (walk.bytes > size) std::abort();
    return 0;
}

}  // namespace

}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return morvane::FuzzOneInput(data, size);
}
