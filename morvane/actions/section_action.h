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

class CIniFileImage;
class CIniSectionsImaging;

// ---- Image operations used by the section actions.

// The names of the sections whose lower-cased name wholly matches `pattern` (a non-empty
// pattern text), in the order of the image's section map.
std::vector<std::string> SectionNamesMatching(const CIniFileImage& image, std::string_view pattern);

// Creates a section `name` (exactly as given; new id, no comments, no parameters), or prints
// the "already in the file" warning when a section of that name exists.
void AddSection(CIniFileImage& image, const std::string& name);

// Destroys the section `name` with its parameters; a missing section is skipped silently.
void RemoveSection(CIniFileImage& image, std::string_view name);

// Gives section `oldName` the name `newName`, keeping its id, comments and parameters. Does
// nothing when there is no section `oldName`; prints a warning and changes nothing when a
// section `newName` exists (also when only the letter case would change).
void RenameSection(CIniFileImage& image, const std::string& oldName, const std::string& newName);

// Creates section `newName` (new id, no comments) holding copies of the parameters of section
// `sourceName` in their order, each with a new id and the same name, value and comments. Does
// nothing when there is no source; prints a warning when a section `newName` exists.
void CopySection(CIniFileImage& image, const std::string& sourceName, const std::string& newName);

// The section `name` of the image (ignoring case), or nullptr.
CIniSectionsImaging* FindSectionOf(CIniFileImage& image, std::string_view name);

// ---- The actions.

class CSectionAction {
public:
    virtual ~CSectionAction() = default;
    CSectionAction(const CSectionAction&) = delete;
    CSectionAction& operator=(const CSectionAction&) = delete;

    // Applies the action to the image, after the gate (IsValid, then the conditions).
    virtual void Execute(CIniFileImage& image) = 0;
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
    std::vector<std::string> SelectSections(const CIniFileImage& image) const;
    // Calls visit(name, section) for each name SelectSections gives, in its order, with the
    // section of that name or nullptr when there is none; from the held selection, if any,
    // without copying it or looking a section up.
    template <typename Visit>
    void VisitSelection(CIniFileImage& image, Visit visit) const;

protected:
    // `sectionNamesAreRegex`: the section name is a regular expression as written (the
    // converter's -sectionnameregex option) rather than a plain or wildcard name.
    CSectionAction(std::string sectionName, bool sectionNamesAreRegex);

    // IsValid, then the conditions against the image; true when the action may run.
    bool PassesGate(const CIniFileImage& image) const;

    // Strict mode: reports a plain section name that names no section of the image.
    void ReportUnmatchedSection(const CIniFileImage& image) const;

    // While the action runs steps that never add, remove or rename a section (its setting
    // actions), the selection cannot change: SelectSections answers from the selection made
    // here until ReleaseSelection, instead of matching every section name again each step.
    void HoldSelection(CIniFileImage& image);
    void ReleaseSelection() {
        heldSelection_.reset();
        heldByName_.clear();
    }

private:
    // SectionPattern() for the name folding of `image` (the wildcard name lower-cased as the
    // image's encoding writes letters).
    std::string PatternFor(const CIniFileImage& image) const;

    std::string sectionName_;
    std::string sectionPattern_;
    bool patternAsWritten_;  // a regular expression as written: the same for every folding
    ConditionList conditions_;
    std::optional<std::vector<std::string>> heldSelection_;
    std::vector<CIniSectionsImaging*> heldByName_;  // for each held name, or nullptr
};

template <typename Visit>
void CSectionAction::VisitSelection(CIniFileImage& image, Visit visit) const {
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
class CSectionAddAction : public CSectionAction {
public:
    CSectionAddAction(std::string sectionName, bool sectionNamesAreRegex)
        : CSectionAction(std::move(sectionName), sectionNamesAreRegex) {}
    void Execute(CIniFileImage& image) override;
    bool IsValid() const override;
};

// Removes every selected section (section_to="-").
class CSectionRemoveAction : public CSectionAction {
public:
    CSectionRemoveAction(std::string sectionName, bool sectionNamesAreRegex)
        : CSectionAction(std::move(sectionName), sectionNamesAreRegex) {}
    void Execute(CIniFileImage& image) override;
    bool IsValid() const override { return true; }
};

// Renames the selected sections to `newName` (section_to="<name>"); with a pattern the first
// selected section takes the name and the others meet the "already defined" warning.
class CSectionRenameAction : public CSectionAction {
public:
    // `newName` must be plain (a "*" makes IsValid false); -sectionnameregex does not apply.
    CSectionRenameAction(std::string sectionName, bool sectionNamesAreRegex, std::string newName);
    void Execute(CIniFileImage& image) override;
    bool IsValid() const override;

    const std::string& NewName() const { return newName_; }
    const std::string& NewNamePattern() const { return newNamePattern_; }

private:
    std::string newName_;
    std::string newNamePattern_;
};

// Copies the selected sections to a new section `newName` (copy_to="<name>").
class CSectionCopyAction : public CSectionAction {
public:
    CSectionCopyAction(std::string sectionName, bool sectionNamesAreRegex, std::string newName);
    void Execute(CIniFileImage& image) override;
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
void WarnUnwritableText(const CIniFileImage& image, std::string_view text);

// Stands for a Section element whose text the file's encoding cannot hold: prints a warning
// each time it runs, and changes nothing.
class CSectionSkipAction : public CSectionAction {
public:
    CSectionSkipAction(std::string sectionName, bool sectionNamesAreRegex, std::string text)
        : CSectionAction(std::move(sectionName), sectionNamesAreRegex), text_(std::move(text)) {}
    void Execute(CIniFileImage& image) override { WarnUnwritableText(image, text_); }
    bool IsValid() const override { return true; }

private:
    std::string text_;
};

#endif  // MORVANE_ACTIONS_SECTION_ACTION_H_
