#include "morvane/xml/xml_value.h"

#include "morvane/xml/xml_node.h"

namespace TS {

bool CXMLValue::VisitAttribute(Library::Xml::AttributeNode& node) {
    if (node.Name() == name_) {
        value_ = node.Value();
        found_ = true;
    }
    return true;
}

}  // namespace TS
