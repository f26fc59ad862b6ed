// xml::XmlValue: looks up an attribute by name in an element and everything below it.
//
// Set the name sought, call VisitElement(element) directly (not through Accept), then read
// Value() and Found(). The default element walk examines the element's own attributes in
// order, then those of every descendant element, depth first in document order; the last
// matching attribute wins. Names compare exactly, byte by byte, case included. Only Found()
// tells an absent attribute from one written with an empty value.
//
// VisitAttribute may also be called attribute by attribute to search one element's own
// attributes only. Use a fresh object for each lookup; one thread at a time.
#ifndef MORVANE_XML_XML_VALUE_H_
#define MORVANE_XML_XML_VALUE_H_

#include <string>

#include "morvane/xml/xml_visitor.h"

namespace morvane::xml {

class XmlValue : public xml::XmlVisitor {
public:
    XmlValue() = default;
    explicit XmlValue(std::string name) : name_(std::move(name)) {}

    // Takes the attribute's value when its name is the one sought. Always returns true, so a
    // walk never stops early.
    bool VisitAttribute(xml::AttributeNode& node) override;

    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Name() const { return name_; }
    // The value of the last matching attribute seen; empty when none matched.
    const std::string& Value() const { return value_; }
    bool Found() const { return found_; }

private:
    std::string value_;
    std::string name_;
    bool found_ = false;
};

}  // namespace morvane::xml

#endif  // MORVANE_XML_XML_VALUE_H_
