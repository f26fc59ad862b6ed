#include "morvane/xml/xml_node.h"

#include "morvane/xml/xml_visitor.h"

namespace morvane::xml {

Node::~Node() {
    // Deleting the children through their own destructors would recurse once per level, and a
    // deep enough tree would exhaust the stack. Instead the subtrees of every node are spliced
    // into one pending list before that node is deleted, so each destructor called below
    // meets empty lists. Splicing allocates nothing, so this cannot fail. The order stays
    // first to last, a node before its attributes' and children's subtrees.
    NodeList pending;
    pending.splice(pending.end(), children_);
    while (!pending.empty()) {
        Node& next = *pending.front();
        NodeList owned;
        if (auto* element = dynamic_cast<ElementNode*>(&next)) {
            for (auto& attribute : element->attributes_) {
                owned.splice(owned.end(), attribute->children_);
            }
        }
        owned.splice(owned.end(), next.children_);
        pending.pop_front();
        pending.splice(pending.begin(), owned);
    }
}

void Node::AddChild(Node* child) {
    std::unique_ptr<Node> owned(child);
    children_.push_back(std::move(owned));
    child->parent_ = this;
}

ElementNode::~ElementNode() = default;

void ElementNode::AddAttribute(AttributeNode* attribute) {
    std::unique_ptr<AttributeNode> owned(attribute);
    attributes_.push_back(std::move(owned));
}

bool DocumentNode::Accept(XmlVisitor& visitor) { return visitor.VisitDocument(*this); }
bool ElementNode::Accept(XmlVisitor& visitor) { return visitor.VisitElement(*this); }
bool AttributeNode::Accept(XmlVisitor& visitor) { return visitor.VisitAttribute(*this); }
bool TextNode::Accept(XmlVisitor& visitor) { return visitor.VisitText(*this); }
bool CdataNode::Accept(XmlVisitor& visitor) { return visitor.VisitCdata(*this); }
bool CommentNode::Accept(XmlVisitor& visitor) { return visitor.VisitComment(*this); }

}  // namespace morvane::xml
