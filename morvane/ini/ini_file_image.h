// The in-memory image of an INI file: sections holding parameters, each with the comment lines
// that stood before it and an id that fixes its place in the written file.
//
// Ids come from one counter per image (TakeId), shared by sections and parameters, so they are
// unique within an image (except for parameter copies, which keep their source's id) and grow
// in creation order. The writer orders sections, and the parameters within a section, by id:
// renaming keeps an element's place, a new element goes after everything older.
//
// Ownership: the image owns its sections, a section owns its parameters. Sections are filed
// under the name their sectionImage holds; code that changes a name must re-file the section
// (RenameSection does both).
//
// Texts: a parameter does not own its name and value. They are views into bytes the image
// holds for its whole life: the file's contents, read once into one block (AdoptText), and
// texts that actions create or change, stored once each (KeepText; a text equal to one of
// the last two kept is not stored again). Nothing the image holds is
// ever moved or freed before the image, so a view stays valid as long as the image lives.
// Parameters are plain values of a few machine words, stored in one vector per section: a
// file of a million settings costs about its own size again, not ten times it.
//
// Thread safety: none; an image belongs to one thread at a time.
#ifndef MORVANE_INI_INI_FILE_IMAGE_H_
#define MORVANE_INI_INI_FILE_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morvane/ini/case_insensitive_less.h"
#include "morvane/ini/parameter_store.h"
#include "morvane/platform/cp1251.h"
#include "morvane/platform/file_bytes.h"
#include "morvane/platform/name_folding.h"
#include "morvane/platform/text_encoding.h"

namespace morvane {

class IniFileImage;

// What every section of the image carries.
class ElementImage {
public:
    ElementImage() = default;
    ElementImage(std::int32_t id, std::vector<std::string> comments)
        : id(id), comments(std::move(comments)) {}
    virtual ~ElementImage() = default;
    ElementImage(const ElementImage&) = default;
    ElementImage& operator=(const ElementImage&) = default;
    ElementImage(ElementImage&&) = default;
    ElementImage& operator=(ElementImage&&) = default;

    std::int32_t id = 0;  // creation number from the image's counter
    // The comment lines that stood before the element, each as read, leading ';' included.
    std::vector<std::string> comments;
};

class SectionImage : public ElementImage {
public:
    SectionImage() = default;
    SectionImage(std::int32_t id, std::string name, std::vector<std::string> comments = {})
        : ElementImage(id, std::move(comments)), name(std::move(name)) {}

    std::string name;  // without the brackets
};

// One parameter line: three machine words, so that a million of them cost 24 MB. Name and
// value are views: the bytes behind them must live as long as the image that holds the
// parameter (the image's own texts, see IniFileImage::KeepText, or string literals), and the
// name must lie less than 2 GiB from the value (IsNear), as the name is held as a distance
// from the value. A name and value from one line of a file always are; the image's
// MakeParameter, SetName and SetValue take care of texts from elsewhere. Names and values are
// limited to 2 GiB each (files are refused from 2 GiB on, see ReadIniFile).
class ParameterImage {
public:
    ParameterImage() = default;
    // Raises std::length_error when `name` is not near `value` (see IsNear).
    ParameterImage(std::int32_t id, std::string_view name, std::string_view value, bool hasValue)
        : id(id) {
        Hold(name, value, hasValue);
    }

    // Whether `name` lies near enough to `value` to be held with it.
    static bool IsNear(std::string_view name, std::string_view value) {
        const std::int64_t distance = Distance(name, value);
        return distance >= INT32_MIN && distance <= INT32_MAX;
    }

    // The text left of the first '=', trimmed.
    std::string_view Name() const {
        return {reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(value_) +
                                              static_cast<std::intptr_t>(nameOffset_)),
                nameSize_};
    }
    // The text right of it, unchanged; empty when the line had no '='.
    std::string_view Value() const { return {value_, valueSize_}; }
    // The line had an '=': written as "name=value", else as "name".
    bool HasValue() const { return hasValue_ != 0; }
    // Whether the name equals `name`, ignoring case as `folding` says (see CaseInsensitiveLess).
    bool HasName(std::string_view name, NameFolding folding = NameFolding::kCp1251) const {
        if (folding == NameFolding::kUnicode) {
            return morvane::EqualsIgnoreCaseUtf8(Name(), name);
        }
        return nameSize_ == name.size() && EqualNames(Name(), name, folding);
    }

    // Both raise std::length_error, changing nothing, when the texts would not be near.
    void SetName(std::string_view name);
    // Gives the parameter a value (and so an '=').
    void SetValue(std::string_view value);

    // Creation number from the image's counter. The comment lines before the parameter are
    // filed in the image under this id (IniFileImage::CommentsOf), so copies that keep it
    // share them.
    std::int32_t id = 0;

private:
    // The name's address less the value's, in 64 bits so that it cannot overflow on any build.
    static std::int64_t Distance(std::string_view name, std::string_view value) {
        return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(name.data())) -
               static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(value.data()));
    }
    [[noreturn]] static void ThrowTooFar();
    void Hold(std::string_view name, std::string_view value, bool hasValue) {
        // Without a value the empty value stands at the name, which is always near.
        if (!hasValue) value = name.substr(0, 0);
        if (!IsNear(name, value)) ThrowTooFar();
        value_ = value.data();
        nameOffset_ = static_cast<std::int32_t>(Distance(name, value));
        nameSize_ = static_cast<std::uint32_t>(name.size());
        valueSize_ = static_cast<std::uint32_t>(value.size());
        hasValue_ = hasValue ? 1 : 0;
    }

    std::int32_t nameOffset_ = 0;  // the name's address less the value's (after id: no gap)
    const char* value_ = "";
    std::uint32_t nameSize_ = 0;
    std::uint32_t valueSize_ : 31 = 0;
    std::uint32_t hasValue_ : 1 = 0;
};

// The parameters of a section, in the order they were filed: several may share a name; among
// equal names the order is the order of filing (a renamed parameter is filed anew).
class IniParametersImaging {
public:
    // In the store of the image that made the section (see ParameterStore), else on the heap.
    using Parameters = std::vector<ParameterImage, ParameterAllocator<ParameterImage>>;

    IniParametersImaging() = default;
    virtual ~IniParametersImaging() = default;
    IniParametersImaging(const IniParametersImaging&) = delete;
    IniParametersImaging& operator=(const IniParametersImaging&) = delete;

    // The room a section of `count` parameters gets when its block is made (by the reader, or
    // when AddParameter finds it full): a sixteenth more and one. An action that adds a few
    // settings to every section of a file read whole then moves no section's block, and a
    // section that keeps growing grows by a fixed fraction rather than by doubling.
    static std::size_t CapacityFor(std::size_t count) { return count + count / 16 + 1; }

    // Files a copy of the parameter after all others. Never refuses. Returns the filed
    // parameter, valid until the next change of this section's parameters.
    ParameterImage& AddParameter(const ParameterImage& parameter);

    // All parameters whose name equals `name` (ignoring case), in filing order; valid until
    // the next change of this section's parameters.
    std::vector<ParameterImage*> FindParameters(std::string_view name);
    std::vector<const ParameterImage*> FindParameters(std::string_view name) const;
    // The first of them, or nullptr.
    const ParameterImage* FindParameter(std::string_view name) const;
    // Whether any parameter has that name.
    bool HasParameter(std::string_view name) const { return FindParameter(name) != nullptr; }

    // Destroys every parameter of that name; returns how many there were.
    std::size_t RemoveParameters(std::string_view name);
    // Destroys every parameter whose name equals one of `names`, in one pass; returns how
    // many there were.
    std::size_t RemoveParameters(const std::vector<std::string>& names);

    // Gives the parameter `where` (one of this section's) the name `newName` and files it anew,
    // (through the image the section belongs to, if any, so that any `newName` is held),
    // after all others. Its id, value and comments stay. Returns the parameter at its new
    // place; pointers to parameters filed after it move one place down.
    ParameterImage& RenameParameter(ParameterImage* where, std::string_view newName);
    // Renames every parameter whose name equals `name` (ignoring case), each exactly once, as
    // RenameParameter would one after the other. Returns how many there were.
    std::size_t RenameParameters(std::string_view name, std::string_view newName);

    // The parameters in ascending id: the order in which they are written.
    std::vector<const ParameterImage*> ParametersById() const;
    // How the names of the section compare: as those of the image that made it (code page
    // 1251 for a section made on its own).
    NameFolding Folding() const;
    // Whether the parameters are filed in ascending id already (then ParametersById is their
    // filing order).
    bool InIdOrder() const;

    Parameters parameters;

private:
    friend class IniFileImage;
    void SetName(ParameterImage& parameter, std::string_view name);

    IniFileImage* image_ = nullptr;  // the image that made the section, if any
};

// One section: its own image (id, comments, name) and its parameters.
class IniSectionsImaging : public IniParametersImaging {
public:
    IniSectionsImaging() = default;
    IniSectionsImaging(std::int32_t id, std::string name, std::vector<std::string> comments = {})
        : sectionImage(id, std::move(name), std::move(comments)) {}

    const std::string& Name() const { return sectionImage.name; }

    SectionImage sectionImage;
};

// The image of one INI file.
class IniFileImage {
public:
    using Sections =
        std::map<std::string, std::unique_ptr<IniSectionsImaging>, CaseInsensitiveLess>;
    using CommentLines = std::vector<std::string_view>;

    IniFileImage() = default;
    virtual ~IniFileImage();
    IniFileImage(const IniFileImage&) = delete;
    IniFileImage& operator=(const IniFileImage&) = delete;

    // The encoding of the file, which decides how names compare (Folding). Set it while the
    // image has no section.
    const TextEncoding& Encoding() const { return encoding_; }
    void SetEncoding(const TextEncoding& encoding);
    NameFolding Folding() const { return sections.key_comp().folding; }

    // Returns the next id and advances the counter.
    std::int32_t TakeId() { return nextId++; }

    // Takes `bytes` (a file's whole contents) into the image without copying them and
    // returns a view of them that lives as long as the image.
    std::string_view AdoptText(FileBytes bytes);
    // The bytes of the first file taken in by AdoptText (the file the image was read from);
    // empty when there is none.
    std::string_view SourceText() const {
        return adopted_.empty() ? std::string_view() : adopted_.front();
    }
    // Stores a copy of `text` and returns a view of the copy that lives as long as the image.
    std::string_view KeepText(std::string_view text);
    // Whether every file taken in by AdoptText still is what it was when read (see
    // FileBytes::Unchanged): what is made of the image may be written.
    bool SourcesUnchanged() const;
    // Whether `text` lies within bytes taken in by AdoptText. The reader views only single
    // lines of those bytes, so such a text holds no line break.
    bool IsAdoptedText(std::string_view text) const { return !AdoptedBytesOf(text).empty(); }

    // For a parameter read from a line that began with blanks (an indented line: the
    // continuation of a value for many readers), while its name is still the one read: those
    // blanks. Empty otherwise.
    std::string_view IndentOf(const ParameterImage& parameter) const;
    // For such a parameter whose value is also still the one read: the whole line as it was
    // read, without its line end. Empty otherwise.
    std::string_view IndentedLineOf(const ParameterImage& parameter) const;

    // A parameter with these texts (views that live as long as the image), whether or not
    // they lie near each other: when not, both are kept together first.
    ParameterImage MakeParameter(std::int32_t id, std::string_view name, std::string_view value,
                                 bool hasValue) {
        if (!hasValue || ParameterImage::IsNear(name, value)) {
            return ParameterImage(id, name, value, hasValue);
        }
        return KeepTogether(id, name, value);
    }
    // The same for changing the name or the value (and so an '=') of a parameter.
    void SetName(ParameterImage& parameter, std::string_view name);
    void SetValue(ParameterImage& parameter, std::string_view value);
    // Gives the parameter a copy of `value`, which need not outlive the call.
    void SetValueCopy(ParameterImage& parameter, std::string_view value);

    // Files comment lines (views that live as long as the image) as those of the parameter
    // `id`, in place of any it had. Cheapest in ascending id, as ids are made.
    void SetComments(std::int32_t id, CommentLines lines);
    // The comment lines of a parameter of this image (empty for none): those filed under its id.
    const CommentLines& CommentsOf(const ParameterImage& parameter) const;
    // Whether any parameter has comment lines.
    bool AnyParameterComments() const { return !commentsById_.empty(); }

    // The section whose name equals `name` (ignoring case), or nullptr.
    IniSectionsImaging* FindSection(std::string_view name);
    const IniSectionsImaging* FindSection(std::string_view name) const;

    // Creates a section with a new id (TakeId), the name exactly as given and the comments,
    // and files it. When a section of an equal name exists, nothing changes (no id is taken)
    // and nullptr is returned.
    IniSectionsImaging* AddSection(std::string name, std::vector<std::string> comments = {});

    // Destroys the section of that name with all its parameters; false when there is none.
    bool RemoveSection(std::string_view name);

    // Gives the section `oldName` the name `newName` exactly as given and re-files it; its id,
    // comments and parameters stay. Returns false, changing nothing, when there is no section
    // `oldName` or when a section equal to `newName` exists (also when that is the same
    // section, i.e. only the letter case would change).
    bool RenameSection(std::string_view oldName, std::string newName);

    // The sections in ascending id: the order in which they are written.
    std::vector<const IniSectionsImaging*> SectionsById() const;

private:
    // Before the sections, so that it outlives them.
    ParameterStore parameterStore_;

public:
    Sections sections;
    std::int32_t nextId = 1;
    std::string fileName;  // the path the image was read from

    // The lines before the first section header, from the top of the file up to the last line
    // that is neither a comment nor blank, each exactly as read (without its line end; blank
    // lines included). Empty when the file has no such line before its first section, so
    // that comments there stay with the first section. No action reaches these lines; the
    // writer puts them between the stamp and the first section.
    std::vector<std::string> leadingLines;
    // The comment lines after the last line that made an element (or leading line) of the
    // image; the writer puts them at the end of the file.
    std::vector<std::string> trailingComments;

private:
    // The bytes taken in by AdoptText that hold `text`, or an empty view.
    std::string_view AdoptedBytesOf(std::string_view text) const {
        const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
        for (const std::string_view bytes : adopted_) {
            const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
            if (begin >= first && begin - first <= bytes.size() &&
                text.size() <= bytes.size() - (begin - first)) {
                return bytes;
            }
        }
        return {};
    }

    // A parameter with name and value copied into one kept text.
    ParameterImage KeepTogether(std::int32_t id, std::string_view name, std::string_view value);

    TextEncoding encoding_;

    // A deque never moves what it holds, and a moved string keeps its heap bytes: views into
    // these texts stay valid while more are added.
    std::deque<std::string> texts_;
    std::deque<FileBytes> files_;
    std::vector<std::string_view> adopted_;  // the bytes of files_
    // Comment lines by parameter id, in ascending id. Few parameters have comments.
    std::vector<std::pair<std::int32_t, CommentLines>> commentsById_;
};

}  // namespace morvane

#endif  // MORVANE_INI_INI_FILE_IMAGE_H_
