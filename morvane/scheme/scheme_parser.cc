/*
 * Turns a scheme document into conversion jobs. The loader decodes and parses the bytes, then
 * walks the document with SchemaParser, which opens an entry for each Convert or File element and
 * adds the action of each named Section to the latest entry. MakeJobs copies the entries into jobs
 * in the same order, and the loader ties each job to the shared scheme source by its index, so
 * that UseActionsFor can later fetch the same entry's actions in another encoding.
 */
#include "morvane/scheme/scheme_parser.h"

#include <memory>
#include <stdexcept>
#include <string_view>

#include "morvane/actions/section_action.h"
#include "morvane/actions/section_cont_action.h"
#include "morvane/patterns/condition.h"
#include "morvane/platform/warnings.h"
#include "morvane/scheme/scheme_encoding.h"
#include "morvane/scheme/scheme_source.h"
#include "morvane/xml/xml_buffer.h"
#include "morvane/xml/xml_file_buffer.h"
#include "morvane/xml/xml_node.h"
#include "morvane/xml/xml_parser.h"
#include "morvane/xml/xml_value.h"

namespace morvane {

namespace {

using xml::AttributeNode;
using xml::ElementNode;
using xml::Node;

// The value of the element's own first attribute called `name`, unset when there is none.
std::optional<std::string> OwnAttribute(const ElementNode& element, const std::string& name) {
    for (const auto& attribute : element.Attributes()) {
        if (attribute->Name() == name) return attribute->Value();
    }
    return {};
}

// An optional attribute that, when written, must not be empty.
std::optional<std::string> NonEmptyAttribute(const ElementNode& element, const std::string& name) {
    // A missing attribute stays unset and is accepted; only one written with an empty value
    // throws.
    std::optional<std::string> value = OwnAttribute(element, name);
    if (value && value->empty()) {
        throw std::runtime_error("empty '" + name + "' attribute in '" + element.Name() +
                                 "' element");
    }
    return value;
}

// An attribute looked up in the element and everything below it; the last occurrence wins.
std::string SubtreeValue(ElementNode& element, const char* name) {
    xml::XmlValue value(name);
    value.VisitElement(element);
    return value.Value();
}

// The elements of the scheme language and the attributes each may carry.
struct KnownElement {
    std::string_view name;
    // Setting fills all nine places, so a tenth attribute needs a larger array.
    std::string_view attributes[9];  // the unused places are empty
};
constexpr KnownElement kKnownElements[] = {
    {"Convert", {"file", "output_file"}},
    {"File", {"name", "output_file"}},
    {"Section", {"section_name", "section_to", "copy_to", "case_section", "case_default_section"}},
    {"Setting",
     {"setting_name", "setting_to", "setting_value", "copy_to", "move_to", "divider", "multiplier",
      "case_setting", "case_default_setting"}},
};

bool IsInsideSection(const ElementNode& element) {
    // Starts at the parent and climbs to the top, so a Setting counts as inside a Section at any
    // depth below it.
    for (const Node* node = element.Parent(); node != nullptr; node = node->Parent()) {
        const auto* ancestor = dynamic_cast<const ElementNode*>(node);
        if (ancestor != nullptr && ancestor->Name() == "Section") return true;
    }
    return false;
}

// Strict mode: reports element and attribute names that the scheme language does not have,
// and Setting elements that no Section reads. The root element may have any name, since a
// document needs one element around several jobs; its attributes are still checked.
void ReportUnknownNames(const ElementNode& element) {
    const std::string line = std::to_string(element.Line());
    const KnownElement* known = nullptr;
    for (const KnownElement& candidate : kKnownElements) {
        if (candidate.name == element.Name()) known = &candidate;
    }
    // The root is recognised by its parent being the document node itself.
    const bool root = dynamic_cast<const xml::DocumentNode*>(element.Parent()) != nullptr;
    if (known == nullptr && !root) {
        // Its attributes are ignored with it: one warning says enough.
        StrictWarn(
            "\n[WARNING] Line %s of the scheme: element '%s' is not part of the scheme "
            "language; it is ignored.",
            {line, element.Name()});
        return;
    }
    // Does not return after the warning, so the attributes of a misplaced Setting are still
    // checked below.
    if (known != nullptr && known->name == "Setting" && !IsInsideSection(element)) {
        StrictWarn(
            "\n[WARNING] Line %s of the scheme: the 'Setting' element is not inside a "
            "'Section' element; it is ignored.",
            {line});
    }
    for (const auto& attribute : element.Attributes()) {
        bool found = false;
        if (known != nullptr) {
            for (const std::string_view name : known->attributes) {
                // The empty test keeps the unused places of the table from matching an attribute.
                found |= !name.empty() && name == attribute->Name();
            }
        }
        // For a root element with a name outside the table, known is null, so each of its
        // attributes is reported.
        if (!found) {
            StrictWarn(
                "\n[WARNING] Line %s of the scheme: attribute '%s' of element '%s' is not part "
                "of the scheme language.",
                {line, attribute->Name(), element.Name()});
        }
    }
}

}  // namespace

bool SchemaParser::VisitElement(ElementNode& element) {
    // XML allows an attribute once per element; which of two a lookup would take is a guess.
    const auto& attributes = element.Attributes();
    // Compares each attribute with those before it, ahead of any lookup, so the lookups below can
    // rely on unique names within one element.
    for (auto later = attributes.begin(); later != attributes.end(); ++later) {
        for (auto earlier = attributes.begin(); earlier != later; ++earlier) {
            if ((*earlier)->Name() == (*later)->Name()) {
                throw std::runtime_error("attribute '" + (*later)->Name() + "' given twice in '" +
                                         element.Name() + "' element (line " +
                                         std::to_string(element.Line()) + ")");
            }
        }
    }
    // StrictWarn would drop the messages anyway; the test saves the table search and the building
    // of texts.
    if (StrictChecksOn()) ReportUnknownNames(element);
    const std::string& name = element.Name();
    if (name == "Convert") {
        FileEntry entry;
        entry.file = NonEmptyAttribute(element, "file");
        entry.outputFile = NonEmptyAttribute(element, "output_file");
        // The new entry is now the last one, and the Sections that follow in document order go to
        // it. Nesting plays no part: a Section placed after a closed File element still belongs to
        // that File.
        entries_.push_back(std::move(entry));
    } else if (name == "File") {
        FileEntry entry;
        // Tested apart from the empty case, so that a missing name gets its own message. A Convert
        // element, by contrast, may leave out its file.
        if (!OwnAttribute(element, "name")) {
            throw std::runtime_error("'name' attribute not found in 'File' element");
        }
        entry.file = NonEmptyAttribute(element, "name");
        entry.outputFile = NonEmptyAttribute(element, "output_file");
        entries_.push_back(std::move(entry));
    } else if (name == "Section") {
        ReadSection(element);
    }
    // The walk goes on to the child elements. Setting has no branch above because ReadSection
    // passes the whole Section to SectionContAction.
    return XmlVisitor::VisitElement(element);
}

void SchemaParser::ReadSection(ElementNode& element) {
    const std::string sectionName = SubtreeValue(element, "section_name");
    const std::string sectionTo = SubtreeValue(element, "section_to");
    const std::string condition = SubtreeValue(element, "case_section");
    const std::string conditionDefault = SubtreeValue(element, "case_default_section");
    // copy_to is read from the Section's own attributes only.
    xml::XmlValue copyTo("copy_to");
    // Setting elements have a copy_to of their own. A lookup through the subtree would take a
    // Setting's copy_to for the Section's and copy the section instead of handling its settings.
    for (const auto& attribute : element.Attributes()) copyTo.VisitAttribute(*attribute);

    if (sectionName.empty()) return;  // no section name: the element does nothing
    // The action is added to entries_.back() below, which needs at least one entry. An unnamed
    // Section has already returned and so raises no error here.
    if (entries_.empty()) {
        throw std::runtime_error("'Section' element '" + sectionName +
                                 "' before any 'Convert' or 'File' element");
    }

    xml::XmlValue unwritable(kUnwritableTextAttribute);
    for (const auto& attribute : element.Attributes()) unwritable.VisitAttribute(*attribute);
    std::unique_ptr<SectionAction> action;
    // Tested before the other cases: one of the Section's texts is still in the scheme's encoding,
    // so renaming, adding or removing by it could touch the wrong section.
    if (unwritable.Found()) {
        action = std::make_unique<SectionSkipAction>(sectionName, sectionNamesAreRegex_,
                                                     unwritable.Value());
    } else if (sectionTo == "-") {
        action = std::make_unique<SectionRemoveAction>(sectionName, sectionNamesAreRegex_);
    } else if (sectionTo == "+") {
        action = std::make_unique<SectionAddAction>(sectionName, sectionNamesAreRegex_);
    } else if (!sectionTo.empty()) {
        // section_to goes before copy_to: with section_to="B" and copy_to="C" the section is
        // renamed to B and copy_to has no effect. The values "-" and "+" are taken by the branches
        // above and cannot serve as new names.
        action =
            std::make_unique<SectionRenameAction>(sectionName, sectionNamesAreRegex_, sectionTo);
    } else if (!copyTo.Value().empty()) {
        action =
            std::make_unique<SectionCopyAction>(sectionName, sectionNamesAreRegex_, copyTo.Value());
    } else {
        // Neither section_to nor copy_to asks for anything, so the action works on the settings
        // inside the section, which it collects by visiting the element itself.
        auto settings = std::make_unique<SectionContAction>(sectionName, sectionNamesAreRegex_);
        settings->VisitElement(element);
        action = std::move(settings);
    }
    // Set while the action is still owned here, since the next line gives it away.
    action->SetConditions(ParseConditions(condition, conditionDefault));
    entries_.back().actions.AddAction(std::move(action));
}

std::vector<ConversionJob> SchemaParser::MakeJobs() const {
    std::vector<ConversionJob> jobs;
    jobs.reserve(entries_.size());
    for (const FileEntry& entry : entries_) {
        ConversionJob job;
        job.file = entry.file;
        job.outputFile = entry.outputFile;
        // Copies the container, so the parser keeps its entries and MakeJobs can stay const.
        job.actions = entry.actions;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::vector<ConversionJob> LoadSchemeFromBuffer(const xml::Buffer& buffer, const std::string& path,
                                                SchemaParser& parser) {
    if (!buffer.Ok()) {
        throw std::runtime_error("Could not load converter's scheme from XML-file \"" + path +
                                 "\".");
    }
    SchemeText text = DecodeScheme(std::string_view(buffer.Data(), buffer.Size()));
    const xml::MemoryBuffer decoded(text.bytes);
    // The variable may share its name with the namespace: a name before "::" is looked up only
    // among namespaces, types and templates.
    xml::XmlParser xml;
    xml::DocumentNode* parsed = nullptr;
    if (!xml.Parse(decoded, parsed)) {
        throw std::runtime_error(
            "An error occurred while parsing XML-scheme! Invalid syntax in XML-file '" + path +
            "'\n[Line=" + std::to_string(xml.ErrorLine()) + ", " + " Error=\"" + xml.ErrorText() +
            "\"]");
    }
    // The document is deleted after the walk, also when the walk throws.
    const std::unique_ptr<xml::DocumentNode> document(parsed);
    // The parser should come without entries of an earlier scheme, because MakeJobs returns all it
    // holds and the loop below numbers them from 0 as entries of this scheme.
    document->Accept(parser);
    std::vector<ConversionJob> jobs = parser.MakeJobs();
    // All jobs share this one source, which lives until the last of them lets go of it. The text
    // is moved into it only after the parse and the walk are done.
    const auto source =
        std::make_shared<SchemeSource>(std::move(text), parser.SectionNamesAreRegex());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].scheme = source;
        // MakeJobs keeps the order of the entries, so the index of a job is also that of its
        // Convert or File element: the third one gets 2.
        jobs[i].schemeEntry = i;
    }
    return jobs;
}

void UseActionsFor(ConversionJob& job, const TextEncoding& encoding) {
    // A job without a scheme has nothing to make actions from and keeps those it has.
    if (!job.scheme || !job.scheme->NeedsActionsFor(encoding)) return;
    job.actions = job.scheme->ActionsFor(job.schemeEntry, encoding);
}

std::vector<ConversionJob> LoadScheme(const std::string& path, SchemaParser& parser) {
    // A failed read is not tested here; LoadSchemeFromBuffer checks Ok() and throws with the path.
    const xml::XmlWindowsFileBuffer buffer(path);
    return LoadSchemeFromBuffer(buffer, path, parser);
}

}  // namespace morvane
