#include "morvane/scheme/scheme_source.h"

#include <memory>
#include <stdexcept>

#include "morvane/platform/unicode_text.h"
#include "morvane/platform/warnings.h"
#include "morvane/scheme/scheme_parser.h"
#include "morvane/xml/xml_buffer.h"
#include "morvane/xml/xml_node.h"
#include "morvane/xml/xml_parser.h"

bool CSchemeSource::NeedsActionsFor(const morvane::TextEncoding& encoding) const {
    return !text_.encoding.HoldsTextsAs(encoding) && morvane::HasNonAscii(text_.bytes);
}

CActionExecutorContainer CSchemeSource::ActionsFor(std::size_t entry,
                                                   const morvane::TextEncoding& encoding) {
    for (const auto& [form, entries] : built_) {
        if (form.HoldsTextsAs(encoding))
            return entry < entries.size() ? entries[entry] : CActionExecutorContainer();
    }
    const morvane::WarningsMuted muted;
    const Library::Xml::MemoryBuffer buffer(text_.bytes);
    Library::Xml::XmlParser xml;
    Library::Xml::DocumentNode* parsed = nullptr;
    if (!xml.Parse(buffer, parsed)) throw std::runtime_error("the scheme no longer parses");
    const std::unique_ptr<Library::Xml::DocumentNode> document(parsed);
    ConvertSchemeTexts(*document, text_.encoding, encoding);
    CSchemaParser parser(sectionNamesAreRegex_);
    document->Accept(parser);
    std::vector<CActionExecutorContainer> entries;
    for (const CSchemaParser::FileEntry& built : parser.Entries()) entries.push_back(built.actions);
    built_.emplace_back(encoding, std::move(entries));
    const auto& made = built_.back().second;
    return entry < made.size() ? made[entry] : CActionExecutorContainer();
}
