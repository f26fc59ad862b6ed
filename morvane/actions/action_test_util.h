// Helpers shared by the action tests: images from INI text, images back to text, setting
// actions from scheme XML, and warnings captured as UTF-8.
#ifndef MORVANE_ACTIONS_ACTION_TEST_UTIL_H_
#define MORVANE_ACTIONS_ACTION_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "morvane/actions/section_cont_action.h"
#include "morvane/ini/ini_file_image.h"
#include "morvane/ini/ini_reader.h"
#include "morvane/ini/ini_writer.h"
#include "morvane/platform/console.h"
#include "morvane/xml/xml_buffer.h"
#include "morvane/xml/xml_node.h"
#include "morvane/xml/xml_parser.h"
#include "morvane/xml/xml_value.h"
#include "morvane/xml/xml_visitor.h"

namespace morvane {

namespace action_test {

// An image read from INI text (reader warnings are discarded).
inline std::unique_ptr<IniFileImage> ImageOf(std::string_view ini) {
    ConsoleCapture quiet;
    auto image = std::make_unique<IniFileImage>();
    ParseIniText(*image, ini);
    return image;
}

// The text the writer would produce, without the stamp lines and with "\n" line ends.
inline std::string TextOf(const IniFileImage& image) {
    std::string text = FormatIniText(image, LocalTime{});
    std::string result;
    int lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') continue;
        if (lines >= 3) result += text[i];
        if (text[i] == '\n') ++lines;
    }
    return result;
}

// Captures console output as UTF-8, so that expected warnings can be written readably.
class Warnings {
public:
    Warnings() : capture_(ConsoleEncoding::kUtf8) {}
    std::string Text() const { return capture_.Text(); }

private:
    ConsoleCapture capture_;
};

// Parses scheme XML whose root element is a Section and lets a SectionContAction read it.
inline std::unique_ptr<SectionContAction> SectionOf(const std::string& xml,
                                                    bool sectionNamesAreRegex = false) {
    struct RootFinder : xml::XmlVisitor {
        xml::ElementNode* root = nullptr;
        bool VisitElement(xml::ElementNode& element) override {
            if (root == nullptr) root = &element;
            return true;
        }
    };
    xml::MemoryBuffer buffer(xml);
    xml::XmlParser parser;
    xml::DocumentNode* parsed = nullptr;
    EXPECT_TRUE(parser.Parse(buffer, parsed)) << parser.ErrorText() << " in " << xml;
    std::unique_ptr<xml::DocumentNode> document(parsed);
    if (!document) return nullptr;
    RootFinder finder;
    document->Accept(finder);
    xml::XmlValue name("section_name");
    name.VisitElement(*finder.root);
    auto action = std::make_unique<SectionContAction>(name.Value(), sectionNamesAreRegex);
    action->VisitElement(*finder.root);
    return action;
}

}  // namespace action_test

}  // namespace morvane

#endif  // MORVANE_ACTIONS_ACTION_TEST_UTIL_H_
