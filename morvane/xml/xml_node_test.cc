/*
 * Checks how node trees are walked, owned, deleted and searched. SampleTree supplies one small
 * tree for the walk and parent tests, and RecordingVisitor logs each visit so that a test can
 * compare the whole order. The deletion tests use labelled nodes whose destructors append to one
 * shared vector, which each of these tests clears first. The lookup test runs XmlValue both as a
 * walk over a subtree and on single attributes.
 */
#include "morvane/xml/xml_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvane/xml/xml_value.h"
#include "morvane/xml/xml_visitor.h"

namespace morvane::xml {
namespace {

// Records every node the walk reaches, in order; VisitAttribute can be told to stop the walk.
class RecordingVisitor : public XmlVisitor {
public:
    std::vector<std::string> seen;
    std::string stopAtAttribute;

    bool VisitText(TextNode& node) override { return Record("T:" + node.Text()); }
    bool VisitCdata(CdataNode& node) override { return Record("D:" + node.Text()); }
    bool VisitComment(CommentNode& node) override { return Record("C:" + node.Text()); }
    // Records before comparing, so the attribute that stops the walk is itself the last entry in
    // the log.
    bool VisitAttribute(AttributeNode& node) override {
        Record("A:" + node.Name() + "=" + node.Value());
        return node.Name() != stopAtAttribute;
    }
    // The element is logged before the base class walks its attributes and children, which puts it
    // ahead of them. Without the base call the walk would end at this element.
    bool VisitElement(ElementNode& node) override {
        Record("E:" + node.Name());
        return XmlVisitor::VisitElement(node);
    }

private:
    // Returns true so that a visit operation can pass the result straight on and let the walk
    // continue.
    bool Record(std::string entry) {
        seen.push_back(std::move(entry));
        return true;
    }
};

// <!--top--><a x="1" y="2">t1<b z="3"><![CDATA[cd]]></b><!--c--></a><c/>
// (two elements at top level: the model allows it, only the parser insists on one root)
std::unique_ptr<DocumentNode> SampleTree() {
    auto document = std::make_unique<DocumentNode>();
    document->AddChild(new CommentNode("top"));
    // The raw pointer stays usable after AddChild, because the document then owns the node and
    // keeps it at the same address.
    auto* a = new ElementNode("a");
    document->AddChild(a);
    a->AddAttribute(new AttributeNode("x", "1"));
    a->AddAttribute(new AttributeNode("y", "2"));
    a->AddChild(new TextNode("t1"));
    auto* b = new ElementNode("b");
    a->AddChild(b);
    b->AddAttribute(new AttributeNode("z", "3"));
    b->AddChild(new CdataNode("cd"));
    a->AddChild(new CommentNode("c"));
    document->AddChild(new ElementNode("c"));
    return document;
}

TEST(XmlVisitorTest, DefaultWalksVisitEverythingInDocumentOrder) {
    auto document = SampleTree();
    RecordingVisitor visitor;
    EXPECT_TRUE(document->Accept(visitor));
    const std::vector<std::string> expected = {"C:top", "E:a",   "A:x=1", "A:y=2", "T:t1",
                                               "E:b",   "A:z=3", "D:cd",  "C:c",   "E:c"};
    EXPECT_EQ(visitor.seen, expected);
}

TEST(XmlVisitorTest, FalseStopsTheWalkBeforeTheChildrenAndEveryEnclosingWalk) {
    auto document = SampleTree();
    RecordingVisitor visitor;
    // The walk logs the comment and a, then gets false at x, so neither y nor any child of a is
    // reached.
    visitor.stopAtAttribute = "x";
    EXPECT_FALSE(document->Accept(visitor));
    const std::vector<std::string> expected = {"C:top", "E:a", "A:x=1"};
    EXPECT_EQ(visitor.seen, expected);

    // A fresh visitor starts with an empty log. The attribute z sits on b, inside a, so its false
    // has to pass through the walks of b, a and the document.
    RecordingVisitor inner;
    inner.stopAtAttribute = "z";
    EXPECT_FALSE(document->Accept(inner));
    EXPECT_EQ(inner.seen.back(), "A:z=3");  // neither b's CDATA nor a's comment nor c
}

TEST(XmlVisitorTest, LeafDefaultsReturnTrueAndEmptyElementWalks) {
    XmlVisitor visitor;
    ElementNode empty("e");
    EXPECT_TRUE(visitor.VisitElement(empty));
    DocumentNode document;
    EXPECT_TRUE(visitor.VisitDocument(document));
    TextNode text("t");
    CdataNode cdata("d");
    CommentNode comment("c");
    AttributeNode attribute("n", "v");
    EXPECT_TRUE(text.Accept(visitor));
    EXPECT_TRUE(cdata.Accept(visitor));
    EXPECT_TRUE(comment.Accept(visitor));
    EXPECT_TRUE(attribute.Accept(visitor));
}

TEST(XmlNodeTest, AppendingSetsParentOfChildrenOnly) {
    auto document = SampleTree();
    EXPECT_EQ(document->Parent(), nullptr);
    // The second child is a, behind the comment. The first star yields the owning pointer, the
    // second the node.
    const Node& a = **std::next(document->Children().begin());
    EXPECT_EQ(a.Parent(), document.get());
    for (const auto& child : a.Children()) EXPECT_EQ(child->Parent(), &a);
    ElementNode element("e");
    element.AddAttribute(new AttributeNode("n", "v"));
    EXPECT_EQ(element.Attributes().front()->Parent(), nullptr);
}

TEST(XmlNodeTest, WalkDeeperThanTheBoundThrowsInsteadOfExhaustingTheStack) {
    // The count includes the root, so the loop starts at 1 and adds levels - 1 elements:
    // chain(256) nests exactly 256.
    auto chain = [](int levels) {
        auto root = std::make_unique<ElementNode>("e");
        Node* last = root.get();
        for (int i = 1; i < levels; ++i) {
            auto* next = new ElementNode("e");
            last->AddChild(next);
            last = next;
        }
        return root;
    };
    // One visitor serves all four walks, so a depth count left over from one would make the next
    // full-depth walk throw.
    XmlVisitor visitor;
    auto deepest = chain(kMaxNestingDepth);
    EXPECT_TRUE(visitor.VisitElement(*deepest));
    EXPECT_TRUE(visitor.VisitElement(*deepest));  // the count is back to zero after a walk
    auto tooDeep = chain(kMaxNestingDepth + 1);
    EXPECT_THROW(visitor.VisitElement(*tooDeep), std::length_error);
    EXPECT_TRUE(visitor.VisitElement(*deepest));  // and after a throw
}

// Counts and orders destructions of the nodes that carry a label.
std::vector<std::string> destroyed;

class LabelledText : public TextNode {
public:
    explicit LabelledText(std::string label) : TextNode(std::move(label)) {}
    // The label can still be read here, since a derived destructor's body runs before the base
    // class members are destroyed.
    ~LabelledText() override { destroyed.push_back(Text()); }
};

class LabelledAttribute : public AttributeNode {
public:
    explicit LabelledAttribute(std::string label) : AttributeNode(std::move(label), "") {}
    ~LabelledAttribute() override { destroyed.push_back(Name()); }
};

// The inner scope destroys the document before the comparison. Once 1 is gone, a is next: its
// children 4, b and 7 move to the front of the pending list, ahead of 8, and deleting a then
// destroys 2 and 3. After 4, b goes the same way with 5 before 6. The elements and the CDATA node
// carry no label and leave no entry.
TEST(XmlNodeTest, DeletingADocumentDeletesEveryNodeAttributesBeforeChildren) {
    destroyed.clear();
    {
        DocumentNode document;
        document.AddChild(new LabelledText("1"));
        auto* a = new ElementNode("a");
        document.AddChild(a);
        a->AddAttribute(new LabelledAttribute("2"));
        a->AddAttribute(new LabelledAttribute("3"));
        a->AddChild(new LabelledText("4"));
        auto* b = new ElementNode("b");
        a->AddChild(b);
        b->AddAttribute(new LabelledAttribute("5"));
        b->AddChild(new LabelledText("6"));
        b->AddChild(new CdataNode("x"));
        a->AddChild(new LabelledText("7"));
        document.AddChild(new LabelledText("8"));
    }
    const std::vector<std::string> expected = {"1", "2", "3", "4", "5", "6", "7", "8"};
    EXPECT_EQ(destroyed, expected);
}

TEST(XmlNodeTest, DeletingAVeryDeepTreeDoesNotRecurse) {
    // Deep enough to overflow any stack if each level cost a destructor frame.
    constexpr int kLevels = 200000;
    // The vector outlives each test, so entries from an earlier one must go first.
    destroyed.clear();
    {
        auto root = std::make_unique<ElementNode>("e");
        Node* last = root.get();
        for (int i = 0; i < kLevels; ++i) {
            auto* next = new ElementNode("e");
            last->AddChild(next);
            last = next;
        }
        // The single labelled node hangs below the deepest element, so its entry proves that
        // deletion got to the bottom.
        last->AddChild(new LabelledText("leaf"));
    }
    EXPECT_EQ(destroyed, std::vector<std::string>{"leaf"});
}

// A separate found flag is needed because an attribute written empty and an absent one both give
// an empty value.
struct LookupCase {
    const char* sought;
    bool found;
    const char* value;
};

TEST(XmlValueTest, LastMatchInTheSubtreeWins) {
    // <s name="outer" dup="1" dup="2" empty=""><t name="inner"/><u Name="case"/></s>
    ElementNode s("s");
    s.AddAttribute(new AttributeNode("name", "outer"));
    s.AddAttribute(new AttributeNode("dup", "1"));
    s.AddAttribute(new AttributeNode("dup", "2"));
    s.AddAttribute(new AttributeNode("empty", ""));
    // Children are allocated with new because s takes ownership and deletes them, while s itself
    // lives on the stack.
    auto* t = new ElementNode("t");
    t->AddAttribute(new AttributeNode("name", "inner"));
    s.AddChild(t);
    auto* u = new ElementNode("u");
    u->AddAttribute(new AttributeNode("Name", "case"));
    s.AddChild(u);

    const LookupCase cases[] = {
        {"name", true, "inner"},  // the nested element's value
        {"dup", true, "2"},       // the second on the same element
        {"empty", true, ""},      // written empty: found
        {"missing", false, ""},   // absent
        {"NAME", false, ""},      // names compare case-sensitively
        {"Name", true, "case"},
    };
    // Each case gets its own lookup, so a match from one cannot show up in the next.
    for (const auto& c : cases) {
        xml::XmlValue lookup(c.sought);
        // The walk returns true even for an absent name, so its result says nothing about a match;
        // Found() does.
        EXPECT_TRUE(lookup.VisitElement(s)) << c.sought;
        EXPECT_EQ(lookup.Found(), c.found) << c.sought;
        EXPECT_EQ(lookup.Value(), c.value) << c.sought;
    }

    // Fed attribute by attribute, it searches one element's own attributes only.
    xml::XmlValue own;
    own.SetName("name");
    // Only the attributes of s are passed in, so t is not reached and the answer is "outer", where
    // the walk above gave "inner".
    for (const auto& attribute : s.Attributes()) own.VisitAttribute(*attribute);
    EXPECT_TRUE(own.Found());
    EXPECT_EQ(own.Value(), "outer");
}

}  // namespace
}  // namespace morvane::xml
