/*
 * Adds, removes, renames and copies whole sections of an INI image, and holds the selection logic
 * that the section actions share. An Execute first passes the gate (validity, then conditions);
 * remove, rename and copy then report a missing section, select the names and call the matching
 * free function for each. An empty section pattern means a plain name, anything else is matched
 * against the image's section names. Selections are copies of the names, so the section map may
 * change while an action walks through them.
 */
#include "morvane/actions/section_action.h"

#include <memory>

#include "morvane/ini/ini_file_image.h"
#include "morvane/patterns/name_pattern.h"
#include "morvane/platform/placeholders.h"
#include "morvane/platform/warnings.h"

namespace morvane {

namespace {

// "[WARNING!] Имя секции при создании секции не может быть шаблоном. [%s]"
constexpr std::string_view kAddPatternWarning =
    "\n[WARNING!] \xC8\xEC\xFF \xF1\xE5\xEA\xF6\xE8\xE8 \xEF\xF0\xE8 \xF1\xEE\xE7\xE4\xE0\xED\xE8"
    "\xE8 \xF1\xE5\xEA\xF6\xE8\xE8 \xED\xE5 \xEC\xEE\xE6\xE5\xF2 \xE1\xFB\xF2\xFC \xF8\xE0\xE1"
    "\xEB\xEE\xED\xEE\xEC. [%s]";
// "[WARNING!] Новое имя секции при переименовании секции не может быть шаблоном. [%s]"
constexpr std::string_view kRenamePatternWarning =
    "\n[WARNING!] \xCD\xEE\xE2\xEE\xE5 \xE8\xEC\xFF \xF1\xE5\xEA\xF6\xE8\xE8 \xEF\xF0\xE8 \xEF"
    "\xE5\xF0\xE5\xE8\xEC\xE5\xED\xEE\xE2\xE0\xED\xE8\xE8 \xF1\xE5\xEA\xF6\xE8\xE8 \xED\xE5 \xEC"
    "\xEE\xE6\xE5\xF2 \xE1\xFB\xF2\xFC \xF8\xE0\xE1\xEB\xEE\xED\xEE\xEC. [%s]";
// "[WARNING!] Новое имя секции при копировании секции не может быть шаблоном. [%s]"
constexpr std::string_view kCopyPatternWarning =
    "\n[WARNING!] \xCD\xEE\xE2\xEE\xE5 \xE8\xEC\xFF \xF1\xE5\xEA\xF6\xE8\xE8 \xEF\xF0\xE8 \xEA"
    "\xEE\xEF\xE8\xF0\xEE\xE2\xE0\xED\xE8\xE8 \xF1\xE5\xEA\xF6\xE8\xE8 \xED\xE5 \xEC\xEE\xE6\xE5"
    "\xF2 \xE1\xFB\xF2\xFC \xF8\xE0\xE1\xEB\xEE\xED\xEE\xEC. [%s]";
// "[WARNING] Секция [%s] включенная в Xml-схему как новая уже имеется в ini-файле! Данные о
// секции будут пропущены."
constexpr std::string_view kSectionExistsWarning =
    "\n[WARNING] \xD1\xE5\xEA\xF6\xE8\xFF [%s] \xE2\xEA\xEB\xFE\xF7\xE5\xED\xED\xE0\xFF \xE2 Xml-"
    "\xF1\xF5\xE5\xEC\xF3 \xEA\xE0\xEA \xED\xEE\xE2\xE0\xFF \xF3\xE6\xE5 \xE8\xEC\xE5\xE5\xF2\xF1"
    "\xFF \xE2 ini-\xF4\xE0\xE9\xEB\xE5! \xC4\xE0\xED\xED\xFB\xE5 \xEE \xF1\xE5\xEA\xF6\xE8\xE8 "
    "\xE1\xF3\xE4\xF3\xF2 \xEF\xF0\xEE\xEF\xF3\xF9\xE5\xED\xFB.";
// "[WARNING] Невозможно переименовать секцию [%s] в [%s]. Секция [%s] уже определена в
// ini-файле."
constexpr std::string_view kRenameConflictWarning =
    "\n[WARNING] \xCD\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xED\xEE \xEF\xE5\xF0\xE5\xE8\xEC\xE5\xED\xEE"
    "\xE2\xE0\xF2\xFC \xF1\xE5\xEA\xF6\xE8\xFE [%s] \xE2 [%s]. \xD1\xE5\xEA\xF6\xE8\xFF [%s] \xF3"
    "\xE6\xE5 \xEE\xEF\xF0\xE5\xE4\xE5\xEB\xE5\xED\xE0 \xE2 ini-\xF4\xE0\xE9\xEB\xE5.";
// "[WARNING] Невозможно скопировать секцию [%s] в [%s]. Секция [%s] уже определена в
// ini-файле."
constexpr std::string_view kCopyConflictWarning =
    "\n[WARNING] \xCD\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xED\xEE \xF1\xEA\xEE\xEF\xE8\xF0\xEE\xE2\xE0"
    "\xF2\xFC \xF1\xE5\xEA\xF6\xE8\xFE [%s] \xE2 [%s]. \xD1\xE5\xEA\xF6\xE8\xFF [%s] \xF3\xE6\xE5 "
    "\xEE\xEF\xF0\xE5\xE4\xE5\xEB\xE5\xED\xE0 \xE2 ini-\xF4\xE0\xE9\xEB\xE5.";

}  // namespace

namespace {

// Calls visit(name, section) for every section whose name matches `pattern` (a non-empty
// pattern text), in the order of the image's section map. The image is only read; the visitor
// may keep the section to change it later.
template <typename Visit>
void ForEachSectionMatching(const IniFileImage& image, std::string_view pattern, Visit visit) {
    // Nothing is compiled for an image without sections, so an invalid expression raises no error
    // there.
    if (image.sections.empty()) return;
    const auto compiled = CompileNamePattern(pattern);
    const NameFolding folding = image.Folding();
    // The visitor must not add or remove sections, as this loop is still walking the map.
    for (const auto& entry : image.sections) {
        // The image is const, but that does not extend to the section behind the stored pointer,
        // so the visitor gets one it can change.
        if (NameMatches(*compiled, entry.first, folding)) visit(entry.first, entry.second.get());
    }
}

}  // namespace

// Returns copies of the names in map order; they stay usable after their sections are removed or
// renamed.
std::vector<std::string> SectionNamesMatching(const IniFileImage& image, std::string_view pattern) {
    std::vector<std::string> names;
    ForEachSectionMatching(
        image, pattern,
        [&names](const std::string& name, const IniSectionsImaging*) { names.push_back(name); });
    return names;
}

IniSectionsImaging* FindSectionOf(IniFileImage& image, std::string_view name) {
    return image.FindSection(name);
}

// A section that already exists is left as it is, with a warning; nothing is merged into it.
void AddSection(IniFileImage& image, const std::string& name) {
    if (image.FindSection(name) != nullptr) {
        Warn(kSectionExistsWarning, {name});
        return;
    }
    image.AddSection(name);
}

void RemoveSection(IniFileImage& image, std::string_view name) { image.RemoveSection(name); }

// A missing old section is passed over silently, since a plain name is selected without checking
// that it exists. A taken new name gives a warning and no change, which includes renaming a
// section to the name it already has.
void RenameSection(IniFileImage& image, const std::string& oldName, const std::string& newName) {
    if (image.FindSection(oldName) == nullptr) return;
    if (image.FindSection(newName) != nullptr) {
        Warn(kRenameConflictWarning, {oldName, newName, newName});
        return;
    }
    image.RenameSection(oldName, newName);
}

void CopySection(IniFileImage& image, const std::string& sourceName, const std::string& newName) {
    // Still read after the new section is added, so adding must not move existing sections; the
    // map holds them through pointers.
    const IniSectionsImaging* source = image.FindSection(sourceName);
    if (source == nullptr) return;
    if (image.FindSection(newName) != nullptr) {
        Warn(kCopyConflictWarning, {sourceName, newName, newName});
        return;
    }
    IniSectionsImaging* copy = image.AddSection(newName);
    // Taken in id order, so the new ids are handed out in the order of the originals.
    const std::vector<const ParameterImage*> parameters = source->ParametersById();
    copy->parameters.reserve(parameters.size());
    for (const ParameterImage* parameter : parameters) {
        ParameterImage& added = copy->AddParameter(*parameter);
        // The copied parameter still carries the id of its original. Comments are stored under the
        // id, so without a new one the copy and the original would share an entry.
        added.id = image.TakeId();
        // The comments are looked up through the original, because nothing is stored under the new
        // id yet.
        image.SetComments(added.id, image.CommentsOf(*parameter));
    }
}

// Only prints the message; skipping the action is left to the caller.
void WarnUnwritableText(const IniFileImage& image, std::string_view text) {
    Warn(
        "\n[WARNING] File '%s': the scheme's text '%s' cannot be written in the file's encoding "
        "(%s); the action is skipped.",
        {image.fileName, text, image.Encoding().Name()});
}

// The pattern is built from the member because the parameter has already been moved from, so
// sectionName_ must be declared before sectionPattern_. With the flag set the name is itself the
// expression and is stored unchanged.
SectionAction::SectionAction(std::string sectionName, bool sectionNamesAreRegex)
    : sectionName_(std::move(sectionName)),
      sectionPattern_(sectionNamesAreRegex ? sectionName_ : MakeNamePattern(sectionName_)),
      patternAsWritten_(sectionNamesAreRegex) {}

std::string SectionAction::PatternFor(const IniFileImage& image) const {
    const NameFolding folding = image.Folding();
    // The stored pattern serves expressions written in the scheme and images with kCp1251 folding.
    // For another folding it is built again from the name.
    if (patternAsWritten_ || folding == NameFolding::kCp1251) return sectionPattern_;
    return MakeNamePattern(sectionName_, folding);
}

std::vector<std::string> SectionAction::SelectSections(const IniFileImage& image) const {
    // A held selection wins, even if sections have been added or renamed since it was taken.
    if (heldSelection_) return *heldSelection_;
    // A plain name is returned whether or not the section exists, so the functions that receive it
    // must cope with a missing one.
    if (sectionPattern_.empty()) return {sectionName_};
    return SectionNamesMatching(image, PatternFor(image));
}

// Fixes the selection as it is now. The names and heldByName_ run in parallel: entry i of one
// belongs to entry i of the other.
void SectionAction::HoldSelection(IniFileImage& image) {
    // heldByName_ is only appended to below, so entries of an earlier hold would put the two lists
    // out of step.
    ReleaseSelection();
    std::vector<std::string> names;
    if (sectionPattern_.empty()) {
        names.push_back(sectionName_);
        // This entry is null when the file has no such section.
        heldByName_.push_back(image.FindSection(sectionName_));
    } else {
        // Matched once, straight from the image's map: each section comes with its name.
        ForEachSectionMatching(image, PatternFor(image),
                               [&](const std::string& name, IniSectionsImaging* section) {
                                   names.push_back(name);
                                   heldByName_.push_back(section);
                               });
    }
    heldSelection_ = std::move(names);
}

bool SectionAction::PassesGate(const IniFileImage& image) const {
    // Validity comes first: an invalid action prints its warning even when its conditions would
    // have kept it from running, and the conditions are then not evaluated.
    return IsValid() && EvaluateConditions(conditions_, image);
}

void SectionAction::ReportUnmatchedSection(const IniFileImage& image) const {
    // A pattern that matches nothing is not reported; this check is for plain names under strict
    // checks.
    if (!StrictChecksOn() || !sectionPattern_.empty()) return;
    if (image.FindSection(sectionName_) != nullptr) return;
    StrictWarn(
        "\n[WARNING] File '%s': the scheme names section [%s], which is not in the file; the "
        "action did nothing.",
        {image.fileName, sectionName_});
}

void SectionAddAction::Execute(IniFileImage& image) {
    if (!PassesGate(image)) return;
    // Uses the name directly instead of a selection, since the section is not expected to exist
    // yet.
    AddSection(image, SectionName());
}

bool SectionAddAction::IsValid() const {
    // A non-empty name given as an expression always has a pattern, so it is refused here even if
    // it contains no special characters.
    if (SectionPattern().empty()) return true;
    Warn(kAddPatternWarning, {SectionName()});
    return false;
}

void SectionRemoveAction::Execute(IniFileImage& image) {
    if (!PassesGate(image)) return;
    // Has to come before the removal; afterwards the section would be gone and be reported as
    // missing although the action worked.
    ReportUnmatchedSection(image);
    for (const std::string& name : SelectSections(image)) RemoveSection(image, name);
}

SectionRenameAction::SectionRenameAction(std::string sectionName, bool sectionNamesAreRegex,
                                         std::string newName)
    : SectionAction(std::move(sectionName), sectionNamesAreRegex),
      newName_(std::move(newName)),
      newNamePattern_(MakeNamePattern(newName_)) {}

void SectionRenameAction::Execute(IniFileImage& image) {
    if (!PassesGate(image)) return;
    ReportUnmatchedSection(image);
    // When a pattern matches several sections, the first takes the new name, and each later one
    // finds it taken, is warned about and keeps its own name.
    for (const std::string& name : SelectSections(image)) RenameSection(image, name, newName_);
}

bool SectionRenameAction::IsValid() const {
    // Only the new name is checked; the section to rename may well be given by a pattern.
    if (newNamePattern_.empty()) return true;
    Warn(kRenamePatternWarning, {newName_});
    return false;
}

SectionCopyAction::SectionCopyAction(std::string sectionName, bool sectionNamesAreRegex,
                                     std::string newName)
    : SectionAction(std::move(sectionName), sectionNamesAreRegex),
      newName_(std::move(newName)),
      newNamePattern_(MakeNamePattern(newName_)) {}

void SectionCopyAction::Execute(IniFileImage& image) {
    if (!PassesGate(image)) return;
    ReportUnmatchedSection(image);
    // With several matches the first is copied, and the others end in the conflict warning because
    // the target then exists.
    for (const std::string& name : SelectSections(image)) CopySection(image, name, newName_);
}

bool SectionCopyAction::IsValid() const {
    if (newNamePattern_.empty()) return true;
    Warn(kCopyPatternWarning, {newName_});
    return false;
}

}  // namespace morvane
