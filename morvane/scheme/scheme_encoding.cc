/*
 * Decides how a scheme's bytes are encoded and rewrites the attribute values of a parsed scheme
 * for another encoding. Decoding tries the byte-order marks first, then the content, then the XML
 * declaration. The conversion is a visitor that walks the node tree and changes it in place.
 */
#include "morvane/scheme/scheme_encoding.h"

#include <optional>
#include <stdexcept>

#include "morvane/actions/section_action.h"
#include "morvane/platform/unicode_text.h"
#include "morvane/xml/xml_node.h"
#include "morvane/xml/xml_visitor.h"

namespace morvane {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The value of the encoding pseudo-attribute of an XML declaration at the top, if any.
std::string DeclaredEncoding(std::string_view text) {
    if (text.substr(0, 5) != "<?xml") return {};
    const std::size_t end = text.find("?>");
    // Without a closing "?>", end is npos and the whole text is searched.
    const std::string_view declaration = text.substr(0, end);
    const std::size_t key = declaration.find("encoding");
    if (key == std::string_view::npos) return {};
    // 8 is the length of "encoding"; i then moves over blanks and equals signs to the opening
    // quote.
    std::size_t i = key + 8;
    while (i < declaration.size() && (declaration[i] == ' ' || declaration[i] == '=')) ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return {};
    const std::size_t close = declaration.find(declaration[i], i + 1);
    if (close == std::string_view::npos) return {};
    return std::string(declaration.substr(i + 1, close - i - 1));
}

class TextConverter : public xml::XmlVisitor {
public:
    TextConverter(const TextEncoding& from, const TextEncoding& to) : from_(from), to_(to) {}

    bool VisitElement(xml::ElementNode& element) override {
        std::optional<std::string> unwritable;
        for (const auto& attribute : element.Attributes()) {
            std::optional<std::string> converted = ConvertText(attribute->Value(), from_, to_);
            if (converted) {
                attribute->SetValue(std::move(*converted));
            } else if (!unwritable) {
                // Only the first text that cannot be converted is kept for the warning; the loop
                // still converts the others.
                unwritable = attribute->Value();
            }
        }
        // Added after the loop, so that the attribute list does not change while it is being
        // walked.
        if (unwritable) {
            element.AddAttribute(new xml::AttributeNode(kUnwritableTextAttribute, *unwritable));
        }
        return XmlVisitor::VisitElement(element);
    }

private:
    const TextEncoding& from_;
    const TextEncoding& to_;
};

}  // namespace

SchemeText DecodeScheme(std::string_view bytes) {
    SchemeText scheme;
    const bool littleEndian = bytes.substr(0, 2) == "\xFF\xFE";
    if (littleEndian || bytes.substr(0, 2) == "\xFE\xFF") {
        if (!Utf16ToUtf8(bytes.substr(2), !littleEndian, scheme.bytes)) {
            throw std::runtime_error("the scheme is not well-formed UTF-16");
        }
        // Recorded as UTF-8, not UTF-16, because the bytes have just been converted and the form
        // describes the held text.
        scheme.encoding.form = TextForm::kUtf8;
        scheme.encoding.byteOrderMark = true;
        return scheme;
    }
    if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        scheme.bytes = std::string(bytes.substr(kUtf8Mark.size()));
        scheme.encoding.form = TextForm::kUtf8;
        scheme.encoding.byteOrderMark = true;
        return scheme;
    }
    scheme.bytes = std::string(bytes);
    // Pure ASCII proves nothing about the encoding, so it falls to the declaration: an ASCII
    // scheme declaring windows-1252 is held as code page 1252. An unknown or absent name leaves
    // the default, 1251.
    if (HasNonAscii(bytes) && IsValidUtf8(bytes)) {
        scheme.encoding.form = TextForm::kUtf8;
    } else if (const auto page = CodePageNamed(DeclaredEncoding(bytes))) {
        scheme.encoding.codePage = *page;
    }
    return scheme;
}

void ConvertSchemeTexts(xml::Node& root, const TextEncoding& from, const TextEncoding& to) {
    TextConverter converter(from, to);
    root.Accept(converter);
}

}  // namespace morvane
