// The scheme loader: reads the conversion scheme (an XML file) into conversion jobs.
//
// Elements, in document order:
//   Convert  [file] [output_file]   starts a new job (a Convert without file may only wrap
//                                   File elements, or take its file from the command line)
//   File     name [output_file]     starts a new job
//   Section  section_name ...       a section action of the most recent job
//     Setting setting_name ...      a setting action of the enclosing Section
// Where an element stands in the tree does not matter, only its place in document order: a
// Section belongs to the last Convert or File that starts before it. A Section that would
// make an action before any Convert or File is an error (it would otherwise be lost).
// The attribute tables that choose the actions are in section_cont_action.h (settings) and
// in scheme_parser.cc (sections); docs/morvane-user-guide.md describes them for users. In
// strict mode (morvane/platform/warnings.h) the loader reports element and attribute names
// that are not in these tables, with their line in the scheme.
//
// One parser per load, used by one thread.
#ifndef MORVANE_SCHEME_SCHEME_PARSER_H_
#define MORVANE_SCHEME_SCHEME_PARSER_H_

#include <optional>
#include <string>
#include <vector>

#include "morvane/actions/action_executor.h"
#include "morvane/scheme/conversion_job.h"
#include "morvane/xml/xml_visitor.h"

namespace morvane {

namespace xml {
class Buffer;
}  // namespace xml

class SchemaParser : public xml::XmlVisitor {
public:
    // One file entry of the scheme.
    struct FileEntry {
        std::optional<std::string> file;
        std::optional<std::string> outputFile;
        ActionExecutorContainer actions;
    };

    // `sectionNamesAreRegex`: every section_name is a regular expression (-sectionnameregex).
    explicit SchemaParser(bool sectionNamesAreRegex)
        : sectionNamesAreRegex_(sectionNamesAreRegex) {}

    // Reads one element (Convert, File or Section; others are only walked) and walks on into
    // its children. Throws std::runtime_error for an empty or missing attribute and for a
    // Section before any job, ParserError for a malformed condition.
    bool VisitElement(xml::ElementNode& element) override;

    // The entries read so far, in document order.
    const std::vector<FileEntry>& Entries() const { return entries_; }

    bool SectionNamesAreRegex() const { return sectionNamesAreRegex_; }

    // One job per entry, in entry order; the jobs share the entries' actions.
    std::vector<ConversionJob> MakeJobs() const;

private:
    void ReadSection(xml::ElementNode& element);

    std::vector<FileEntry> entries_;
    bool sectionNamesAreRegex_;
};

// Loads the scheme file at `path` (the driver passes it already absolute, so it is opened as
// given) and returns its jobs, each with the scheme kept for files in other encodings (its
// encoding as scheme_encoding.h reads it; a byte-order mark is not part of the XML). Throws
// std::runtime_error with
//   "Could not load converter's scheme from XML-file \"<path>\"." when the file is missing,
//     unreadable or empty;
//   "An error occurred while parsing XML-scheme! Invalid syntax in XML-file '<path>'
//     \n[Line=<line>,  Error=\"<parser's text>\"]" for bad XML;
//   "the scheme is not well-formed UTF-16" after a UTF-16 byte-order mark;
// and whatever VisitElement throws. Nothing is returned when any part fails.
std::vector<ConversionJob> LoadScheme(const std::string& path, SchemaParser& parser);

// The same for a scheme already in memory; `path` is used in the messages only.
std::vector<ConversionJob> LoadSchemeFromBuffer(const xml::Buffer& buffer, const std::string& path,
                                                SchemaParser& parser);

}  // namespace morvane

#endif  // MORVANE_SCHEME_SCHEME_PARSER_H_
