// The document tree of the converter's own XML library.
//
// A tree is built once (by XmlParser or by hand through AddChild/AddAttribute), handed whole
// to its owner, read through XmlVisitor and deleted through the root's destructor. Consumers
// never cast nodes: the kind of a node shows only through the visitor operation its Accept
// calls (double dispatch).
//
// Ownership: a node owns its children; an element also owns its attributes. Deleting a node
// deletes its whole subtree, without recursion, so a tree of any depth can be deleted.
// Order is document order everywhere; duplicate attribute names are all kept.
//
// Texts are bytes exactly as they stood in the file (code page 1251 in practice); nothing is
// converted or decoded.
//
// Single-threaded: a tree is used by one thread at a time and nothing is locked.
#ifndef MORVANE_XML_XML_NODE_H_
#define MORVANE_XML_XML_NODE_H_

#include <list>
#include <memory>
#include <string>

namespace morvane::xml {

class XmlVisitor;
class AttributeNode;

// The deepest element nesting the library handles: the parser rejects deeper files and the
// default element walk refuses deeper trees, so no input can exhaust the stack.
inline constexpr int kMaxNestingDepth = 256;

class Node {
public:
    using NodeList = std::list<std::unique_ptr<Node>>;

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Deletes every child, first to last, with all their subtrees.
    virtual ~Node();

    // Calls the one visitor operation that belongs to this node's kind with this node and
    // returns its result.
    virtual bool Accept(XmlVisitor& visitor) = 0;

    // Takes ownership of `child` (non-null, owned by no one else), appends it at the end of
    // the children and makes this node its parent. If appending fails for lack of memory the
    // child is deleted and std::bad_alloc propagates.
    void AddChild(Node* child);

    // The node whose child list holds this node; null for a document, for an attribute and for
    // a node not yet appended anywhere.
    Node* Parent() const { return parent_; }

    // The children in document order.
    const NodeList& Children() const { return children_; }

protected:
    Node() = default;

private:
    Node* parent_ = nullptr;
    NodeList children_;
};

// The root of a parsed file: the top-level comments, the whitespace-only text nodes between
// them, and exactly one element, in file order.
class DocumentNode : public Node {
public:
    DocumentNode() = default;
    bool Accept(XmlVisitor& visitor) override;  // VisitDocument
};

class ElementNode : public Node {
public:
    using AttributeList = std::list<std::unique_ptr<AttributeNode>>;

    // `name` is kept exactly as written, case included.
    explicit ElementNode(std::string name) : name_(std::move(name)) {}
    // Deletes the attributes first to last, then the children.
    ~ElementNode() override;

    bool Accept(XmlVisitor& visitor) override;  // VisitElement

    // Takes ownership of `attribute` (non-null) and appends it at the end of the attributes.
    // The attribute's parent stays null. On lack of memory the attribute is deleted and
    // std::bad_alloc propagates.
    void AddAttribute(AttributeNode* attribute);

    const std::string& Name() const { return name_; }
    // The attributes in the order written.
    const AttributeList& Attributes() const { return attributes_; }

    // The line (from 1) of the element's "<" in the parsed text; 0 when not parsed from text.
    int Line() const { return line_; }
    void SetLine(int line) { line_ = line; }

private:
    friend class Node;  // the non-recursive deletion detaches attribute subtrees

    std::string name_;
    AttributeList attributes_;
    int line_ = 0;
};

class AttributeNode : public Node {
public:
    // `value` is the raw text that stood between the quotes.
    AttributeNode(std::string name, std::string value)
        : name_(std::move(name)), value_(std::move(value)) {}
    bool Accept(XmlVisitor& visitor) override;  // VisitAttribute

    const std::string& Name() const { return name_; }
    const std::string& Value() const { return value_; }
    // Replaces the text (a scheme's texts converted into another encoding).
    void SetValue(std::string value) { value_ = std::move(value); }

private:
    std::string name_;
    std::string value_;
};

class TextNode : public Node {
public:
    explicit TextNode(std::string text) : text_(std::move(text)) {}
    bool Accept(XmlVisitor& visitor) override;  // VisitText
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// The text is what stood between "<![CDATA[" and "]]>".
class CdataNode : public Node {
public:
    explicit CdataNode(std::string text) : text_(std::move(text)) {}
    bool Accept(XmlVisitor& visitor) override;  // VisitCdata
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// The text is what stood between "<!--" and "-->".
class CommentNode : public Node {
public:
    explicit CommentNode(std::string text) : text_(std::move(text)) {}
    bool Accept(XmlVisitor& visitor) override;  // VisitComment
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace morvane::xml

#endif  // MORVANE_XML_XML_NODE_H_
