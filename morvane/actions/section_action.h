// Section actions: add, remove, rename or copy whole sections of an INI image.
//
// Each action is built from one Section element of the scheme. It selects its sections by
// name: a plain name (looked up ignoring letter case) or a pattern (see
// morvane/patterns/name_pattern.h) that selects every section whose name matches, in the
// image's name order. Before it changes anything, Execute checks the action's gate: IsValid
// (false when a name that must be plain is a pattern; prints a warning) and then the action's
// conditions against the whole image. Problems met on the way are printed as warnings
// (morvane/platform/warnings.h) and the run goes on; only an invalid regular expression
// (std::regex_error) escapes Execute. In strict mode an action that runs and whose plain
// section name names no section of the image says so.
//
// Actions are single-threaded: one thread executes them, one after another.
#ifndef MORVANE_ACTIONS_SECTION_ACTION_H_
#define MORVANE_ACTIONS_SECTION_ACTION_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/patterns/condition.h"

namespace morvane {

class IniFileImage;
class IniSectionsImaging;

// ---- Image operations used by the section actions.

// The names of the sections whose lower-cased name wholly matches `pattern` (a non-empty
// pattern text), in the order of the image's section map.
std::vector<std::string> SectionNamesMatching(const IniFileImage& image, std::string_view pattern);

// Creates a section `name` (exactly as given; new id, no comments, no parameters), or prints
// the "already in the file" warning when a section of that name exists.
void AddSection(IniFileImage& image, const std::string& name);

// Destroys the section `name` with its parameters; a missing section is skipped silently.
void RemoveSection(IniFileImage& image, std::string_view name);

// Gives section `oldName` the name `newName`, keeping its id, comments and parameters. Does
// nothing when there is no section `oldName`; prints a warning and changes nothing when a
// section `newName` exists (also when only the letter case would change).
void RenameSection(IniFileImage& image, const std::string& oldName, const std::string& newName);

// Creates section `newName` (new id, no comments) holding copies of the parameters of section
// `sourceName` in their order, each with a new id and the same name, value and comments. Does
// nothing when there is no source; prints a warning when a section `newName` exists.
void CopySection(IniFileImage& image, const std::string& sourceName, const std::string& newName);

// The section `name` of the image (ignoring case), or nullptr.
IniSectionsImaging* FindSectionOf(IniFileImage& image, std::string_view name);

// ---- The actions.

class SectionAction {
public:
    virtual ~SectionAction() = default;
    SectionAction(const SectionAction&) = delete;
    SectionAction& operator=(const SectionAction&) = delete;

    // Applies the action to the image, after the gate (IsValid, then the conditions).
    virtual void Execute(IniFileImage& image) = 0;
    // False when a name that must be plain is a pattern; prints this class's warning first.
    virtual bool IsValid() const = 0;

    // The section_name text as written.
    const std::string& SectionName() const { return sectionName_; }
    // The pattern text selecting the sections: the section name itself when section names are
    // regular expressions, otherwise empty for a plain name or the wildcard expression.
    const std::string& SectionPattern() const { return sectionPattern_; }
    const ConditionList& Conditions() const { return conditions_; }
    void SetConditions(ConditionList conditions) { conditions_ = std::move(conditions); }

    // The names the action works on: the sections matching SectionPattern() when it is not
    // empty, otherwise SectionName() alone (whether or not such a section exists).
    std::vector<std::string> SelectSections(const IniFileImage& image) const;
    // Calls visit(name, section) for each name SelectSections gives, in its order, with the
    // section of that name or nullptr when there is none; from the held selection, if any,
    // without copying it or looking a section up.
    template <typename Visit>
    void VisitSelection(IniFileImage& image, Visit visit) const;

protected:
    // `sectionNamesAreRegex`: the section name is a regular expression as written (the
    // converter's -sectionnameregex option) rather than a plain or wildcard name.
    SectionAction(std::string sectionName, bool sectionNamesAreRegex);

    // IsValid, then the conditions against the image; true when the action may run.
    bool PassesGate(const IniFileImage& image) const;

    // Strict mode: reports a plain section name that names no section of the image.
    void ReportUnmatchedSection(const IniFileImage& image) const;

    // While the action runs steps that never add, remove or rename a section (its setting
    // actions), the selection cannot change: SelectSections answers from the selection made
    // here until ReleaseSelection, instead of matching every section name again each step.
    void HoldSelection(IniFileImage& image);
    void ReleaseSelection() {
        heldSelection_.reset();
        heldByName_.clear();
    }

private:
    // SectionPattern() for the name folding of `image` (the wildcard name lower-cased as the
    // image's encoding writes letters).
    std::string PatternFor(const IniFileImage& image) const;

    std::string sectionName_;
    std::string sectionPattern_;
    bool patternAsWritten_;  // a regular expression as written: the same for every folding
    ConditionList conditions_;
    std::optional<std::vector<std::string>> heldSelection_;
    std::vector<IniSectionsImaging*> heldByName_;  // for each held name, or nullptr
};

template <typename Visit>
void SectionAction::VisitSelection(IniFileImage& image, Visit visit) const {
    if (heldSelection_) {
        for (std::size_t i = 0; i < heldSelection_->size(); ++i) {
            visit((*heldSelection_)[i], heldByName_[i]);
        }
        return;
    }
    for (const std::string& name : SelectSections(image)) visit(name, FindSectionOf(image, name));
}

// Adds the section (section_to="+"). The name must be plain, so with -sectionnameregex no
// section can be added: every add action prints its warning.
class SectionAddAction : public SectionAction {
public:
    SectionAddAction(std::string sectionName, bool sectionNamesAreRegex)
        : SectionAction(std::move(sectionName), sectionNamesAreRegex) {}
    void Execute(IniFileImage& image) override;
    bool IsValid() const override;
};

// Removes every selected section (section_to="-").
class SectionRemoveAction : public SectionAction {
public:
    SectionRemoveAction(std::string sectionName, bool sectionNamesAreRegex)
        : SectionAction(std::move(sectionName), sectionNamesAreRegex) {}
    void Execute(IniFileImage& image) override;
    bool IsValid() const override { return true; }
};

// Renames the selected sections to `newName` (section_to="<name>"); with a pattern the first
// selected section takes the name and the others meet the "already defined" warning.
class SectionRenameAction : public SectionAction {
public:
    // `newName` must be plain (a "*" makes IsValid false); -sectionnameregex does not apply.
    SectionRenameAction(std::string sectionName, bool sectionNamesAreRegex, std::string newName);
    void Execute(IniFileImage& image) override;
    bool IsValid() const override;

    const std::string& NewName() const { return newName_; }
    const std::string& NewNamePattern() const { return newNamePattern_; }

private:
    std::string newName_;
    std::string newNamePattern_;
};

// Copies the selected sections to a new section `newName` (copy_to="<name>").
class SectionCopyAction : public SectionAction {
public:
    SectionCopyAction(std::string sectionName, bool sectionNamesAreRegex, std::string newName);
    void Execute(IniFileImage& image) override;
    bool IsValid() const override;

    const std::string& NewName() const { return newName_; }
    const std::string& NewNamePattern() const { return newNamePattern_; }

private:
    std::string newName_;
    std::string newNamePattern_;
};

// The attribute that a scheme read again for files in another encoding puts on an element
// when that encoding cannot hold the text of one of the element's own attributes; its value
// is that text as the scheme writes it. The element then makes a skipping action.
inline constexpr const char* kUnwritableTextAttribute = "\x01unwritable";

// The warning of an action skipped because the file's encoding cannot hold its text `text`.
void WarnUnwritableText(const IniFileImage& image, std::string_view text);

// Stands for a Section element whose text the file's encoding cannot hold: prints a warning
// each time it runs, and changes nothing.
class SectionSkipAction : public SectionAction {
public:
    SectionSkipAction(std::string sectionName, bool sectionNamesAreRegex, std::string text)
        : SectionAction(std::move(sectionName), sectionNamesAreRegex), text_(std::move(text)) {}
    void Execute(IniFileImage& image) override { WarnUnwritableText(image, text_); }
    bool IsValid() const override { return true; }

private:
    std::string text_;
};

}  // namespace morvane

#endif  // MORVANE_ACTIONS_SECTION_ACTION_H_
