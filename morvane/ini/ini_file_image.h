// The in-memory image of an INI file: sections holding parameters, each with the comment lines
// that stood before it and an id that fixes its place in the written file.
//
// Ids come from one counter per image (TakeId), shared by sections and parameters, so they are
// unique within an image (except for parameter copies, which keep their source's id) and grow
// in creation order. The writer orders sections, and the parameters within a section, by id:
// renaming keeps an element's place, a new element goes after everything older.
//
// Ownership: the image owns its sections, a section owns its parameters. Sections are filed
// under the name their sectionImage holds, parameters under their own name; code that changes
// a name must re-file the element (RenameSection, RenameParameter do both).
//
// Thread safety: none; an image belongs to one thread at a time.
#ifndef MORVANE_INI_INI_FILE_IMAGE_H_
#define MORVANE_INI_INI_FILE_IMAGE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morvane/ini/case_insensitive_less.h"

// What every element of the image carries.
class CImage {
public:
    CImage() = default;
    CImage(std::int32_t id, std::vector<std::string> comments)
        : id(id), comments(std::move(comments)) {}
    virtual ~CImage() = default;
    CImage(const CImage&) = default;
    CImage& operator=(const CImage&) = default;
    CImage(CImage&&) = default;
    CImage& operator=(CImage&&) = default;

    std::int32_t id = 0;  // creation number from the image's counter
    // The comment lines that stood before the element, each as read, leading ';' included.
    std::vector<std::string> comments;
};

class CSectionImage : public CImage {
public:
    CSectionImage() = default;
    CSectionImage(std::int32_t id, std::string name, std::vector<std::string> comments = {})
        : CImage(id, std::move(comments)), name(std::move(name)) {}

    std::string name;  // without the brackets
};

class CParameterImage : public CImage {
public:
    CParameterImage() = default;
    CParameterImage(std::int32_t id, std::string name, std::string value, bool hasValue,
                    std::vector<std::string> comments = {})
        : CImage(id, std::move(comments)),
          name(std::move(name)),
          value(std::move(value)),
          hasValue(hasValue) {}

    std::string name;       // the text left of the first '=', trimmed
    std::string value;      // the text right of it, unchanged
    bool hasValue = false;  // the line had an '=': written as "name=value", else as "name"
};

// The parameters of a section: several may share a name; among equal names the order is the
// order of insertion.
class CIniParametersImaging {
public:
    using Parameters =
        std::multimap<std::string, std::unique_ptr<CParameterImage>, CaseInsensitiveLess>;
    using Range = std::pair<Parameters::iterator, Parameters::iterator>;
    using ConstRange = std::pair<Parameters::const_iterator, Parameters::const_iterator>;

    CIniParametersImaging() = default;
    virtual ~CIniParametersImaging() = default;
    CIniParametersImaging(const CIniParametersImaging&) = delete;
    CIniParametersImaging& operator=(const CIniParametersImaging&) = delete;

    // Takes ownership and files the parameter under its name, after any parameters of an
    // equal name. Never refuses. Returns the filed parameter.
    CParameterImage& AddParameter(std::unique_ptr<CParameterImage> parameter);

    // All parameters whose name equals `name` (ignoring case), in insertion order.
    Range FindParameters(std::string_view name);
    ConstRange FindParameters(std::string_view name) const;

    // Destroys every parameter of that name; returns how many there were.
    std::size_t RemoveParameters(std::string_view name);

    // Gives the parameter at `where` the name `newName` and re-files it under that name, after
    // any parameters already filed under it. Its id, value and comments stay. Returns the
    // parameter's new position; iterators to other parameters stay valid.
    Parameters::iterator RenameParameter(Parameters::iterator where, std::string newName);

    // The parameters in ascending id: the order in which they are written.
    std::vector<const CParameterImage*> ParametersById() const;

    Parameters parameters;
};

// One section: its own image (id, comments, name) and its parameters.
class CIniSectionsImaging : public CIniParametersImaging {
public:
    CIniSectionsImaging() = default;
    CIniSectionsImaging(std::int32_t id, std::string name, std::vector<std::string> comments = {})
        : sectionImage(id, std::move(name), std::move(comments)) {}

    const std::string& Name() const { return sectionImage.name; }

    CSectionImage sectionImage;
};

// The image of one INI file.
class CIniFileImage {
public:
    using Sections =
        std::map<std::string, std::unique_ptr<CIniSectionsImaging>, CaseInsensitiveLess>;

    CIniFileImage() = default;
    virtual ~CIniFileImage() = default;
    CIniFileImage(const CIniFileImage&) = delete;
    CIniFileImage& operator=(const CIniFileImage&) = delete;

    // Returns the next id and advances the counter.
    std::int32_t TakeId() { return nextId++; }

    // The section whose name equals `name` (ignoring case), or nullptr.
    CIniSectionsImaging* FindSection(std::string_view name);
    const CIniSectionsImaging* FindSection(std::string_view name) const;

    // Creates a section with a new id (TakeId), the name exactly as given and the comments,
    // and files it. When a section of an equal name exists, nothing changes (no id is taken)
    // and nullptr is returned.
    CIniSectionsImaging* AddSection(std::string name, std::vector<std::string> comments = {});

    // Destroys the section of that name with all its parameters; false when there is none.
    bool RemoveSection(std::string_view name);

    // Gives the section `oldName` the name `newName` exactly as given and re-files it; its id,
    // comments and parameters stay. Returns false, changing nothing, when there is no section
    // `oldName` or when a section equal to `newName` exists (also when that is the same
    // section, i.e. only the letter case would change).
    bool RenameSection(std::string_view oldName, std::string newName);

    // The sections in ascending id: the order in which they are written.
    std::vector<const CIniSectionsImaging*> SectionsById() const;

    Sections sections;
    std::int32_t nextId = 1;
    std::string fileName;  // the path the image was read from

    // The file began with a UTF-8 byte-order mark; the writer puts it back.
    bool utf8ByteOrderMark = false;
    // The lines before the first section header, from the top of the file up to the last line
    // that is neither a comment nor blank, each exactly as read (without its line end; blank
    // lines included). Empty when the file has no such line before its first section, so
    // that comments there stay with the first section. No action reaches these lines; the
    // writer puts them between the stamp and the first section.
    std::vector<std::string> leadingLines;
    // The comment lines after the last line that made an element (or leading line) of the
    // image; the writer puts them at the end of the file.
    std::vector<std::string> trailingComments;
};

#endif  // MORVANE_INI_INI_FILE_IMAGE_H_
