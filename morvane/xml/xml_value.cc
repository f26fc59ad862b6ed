/*
 * Stores each matching attribute's value over the one before and lets the walk continue.
 */
#include "morvane/xml/xml_value.h"

#include "morvane/xml/xml_node.h"

namespace morvane::xml {

bool XmlValue::VisitAttribute(xml::AttributeNode& node) {
    if (node.Name() == name_) {
        value_ = node.Value();
        found_ = true;
    }
    return true;
}

}  // namespace morvane::xml
