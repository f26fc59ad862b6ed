/*
 * Supplies the default walks that take a visitor through a tree, and limits how deep element walks
 * may nest. VisitElement and VisitDocument call Accept on the nodes below, which calls back into
 * the visitor, so control recurses between tree and visitor until an operation returns false.
 */
#include "morvane/xml/xml_visitor.h"

#include <stdexcept>
#include <string>

#include "morvane/xml/xml_node.h"

namespace morvane::xml {

namespace {

// Counts one level of element walk for as long as it is in progress, also when a visitor
// operation throws.
class WalkLevel {
public:
    explicit WalkLevel(int& depth) : depth_(depth) {
        // Checked before counting: the destructor does not run when a constructor throws, so the
        // depth must still be unchanged here.
        if (depth_ >= kMaxNestingDepth) {
            throw std::length_error("XML element walk nested deeper than " +
                                    std::to_string(kMaxNestingDepth) + " levels");
        }
        ++depth_;
    }
    ~WalkLevel() { --depth_; }
    WalkLevel(const WalkLevel&) = delete;
    WalkLevel& operator=(const WalkLevel&) = delete;

private:
    int& depth_;
};

}  // namespace

bool XmlVisitor::VisitText(TextNode&) { return true; }
bool XmlVisitor::VisitCdata(CdataNode&) { return true; }
bool XmlVisitor::VisitComment(CommentNode&) { return true; }
bool XmlVisitor::VisitAttribute(AttributeNode&) { return true; }

bool XmlVisitor::VisitElement(ElementNode& node) {
    // Lives until the function is left, so the early returns below are counted down too.
    WalkLevel level(walkDepth_);
    for (const auto& attribute : node.Attributes()) {
        if (!attribute->Accept(*this)) return false;
    }
    for (const auto& child : node.Children()) {
        if (!child->Accept(*this)) return false;
    }
    return true;
}

bool XmlVisitor::VisitDocument(DocumentNode& node) {
    for (const auto& child : node.Children()) {
        if (!child->Accept(*this)) return false;
    }
    return true;
}

}  // namespace morvane::xml
