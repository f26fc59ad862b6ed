// The visitor through which every consumer reads an XML tree.
//
// Each node's Accept calls the operation for its kind. The defaults of the leaf operations
// return true; the default VisitElement and VisitDocument walk on (below), so a visitor whose
// VisitElement does its own work and then returns XmlVisitor::VisitElement(element) sees
// every element of the tree in document order: an element, then its attributes, then its
// children, depth first. A VisitElement that does not call the default leaves that subtree
// unvisited.
//
// A visitor is used by one thread at a time.
#ifndef MORVANE_XML_XML_VISITOR_H_
#define MORVANE_XML_XML_VISITOR_H_

namespace morvane::xml {

class AttributeNode;
class CdataNode;
class CommentNode;
class DocumentNode;
class ElementNode;
class TextNode;

class XmlVisitor {
public:
    XmlVisitor() = default;
    XmlVisitor(const XmlVisitor&) = default;
    XmlVisitor& operator=(const XmlVisitor&) = default;
    virtual ~XmlVisitor() = default;

    // Return true.
    virtual bool VisitText(TextNode& node);
    virtual bool VisitCdata(CdataNode& node);
    virtual bool VisitComment(CommentNode& node);
    virtual bool VisitAttribute(AttributeNode& node);

    // The element walk: calls Accept on each attribute, first to last, then on each child,
    // first to last; the first false stops the walk and is returned, otherwise returns true.
    // Throws std::length_error when element walks nest deeper than kMaxNestingDepth (possible
    // only for a tree built by hand: the parser never builds one that deep).
    virtual bool VisitElement(ElementNode& node);

    // The document walk: calls Accept on each child of the document, first to last; the first
    // false ends the walk and is returned, otherwise returns true.
    virtual bool VisitDocument(DocumentNode& node);

private:
    int walkDepth_ = 0;  // element walks in progress on this visitor
};

}  // namespace morvane::xml

#endif  // MORVANE_XML_XML_VISITOR_H_
