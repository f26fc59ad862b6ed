/*
 * Rebuilds a loaded scheme's actions for files that hold texts in another form. The kept bytes are
 * parsed again, the texts are converted in the tree, and a new SchemaParser walks it. Each build
 * covers all file entries and is kept in built_, so other entries of the same form need no second
 * parse.
 */
#include "morvane/scheme/scheme_source.h"

#include <memory>
#include <stdexcept>

#include "morvane/platform/unicode_text.h"
#include "morvane/platform/warnings.h"
#include "morvane/scheme/scheme_parser.h"
#include "morvane/xml/xml_buffer.h"
#include "morvane/xml/xml_node.h"
#include "morvane/xml/xml_parser.h"

namespace morvane {

bool SchemeSource::NeedsActionsFor(const TextEncoding& encoding) const {
    return !text_.encoding.HoldsTextsAs(encoding) && HasNonAscii(text_.bytes);
}

ActionExecutorContainer SchemeSource::ActionsFor(std::size_t entry, const TextEncoding& encoding) {
    // An entry past the end gives an empty container, here and after a fresh build.
    for (const auto& [form, entries] : built_) {
        if (form.HoldsTextsAs(encoding))
            return entry < entries.size() ? entries[entry] : ActionExecutorContainer();
    }
    const WarningsMuted muted;
    const xml::MemoryBuffer buffer(text_.bytes);
    xml::XmlParser xml;
    xml::DocumentNode* parsed = nullptr;
    if (!xml.Parse(buffer, parsed)) throw std::runtime_error("the scheme no longer parses");
    const std::unique_ptr<xml::DocumentNode> document(parsed);
    // Must come before Accept, because the parser builds the actions from the texts it finds in
    // the tree.
    ConvertSchemeTexts(*document, text_.encoding, encoding);
    SchemaParser parser(sectionNamesAreRegex_);
    document->Accept(parser);
    std::vector<ActionExecutorContainer> entries;
    for (const SchemaParser::FileEntry& built : parser.Entries()) entries.push_back(built.actions);
    // Stored only after the whole walk, so a throw leaves no partial result behind.
    built_.emplace_back(encoding, std::move(entries));
    const auto& made = built_.back().second;
    return entry < made.size() ? made[entry] : ActionExecutorContainer();
}

}  // namespace morvane
