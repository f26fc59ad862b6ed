// Setting actions: add, remove, rename, set, copy, move, divide or multiply the parameters
// ("settings") of the sections that their section action selects.
//
// Each setting action belongs to the SectionContAction built from its Section element, whose
// section name or pattern selects the sections (see section_action.h). In each selected
// section the action works on the setting name, looked up ignoring letter case (every
// parameter of that name), or on every parameter name that the setting pattern matches.
// Execute first checks the gate: IsValid (false when a name that must be plain is a pattern;
// prints a warning) and the action's conditions against the whole image. Misses are silent;
// the one warning of Execute is the add action's "section not defined". In strict mode
// (morvane/platform/warnings.h) an action that runs reports a plain setting name that names
// no parameter of a selected section, a plain target section of a copy or move that is not in
// the image, and a value that a divide or multiply left alone because it is not a number.
//
// Actions are single-threaded: one thread executes them, one after another.
#ifndef MORVANE_ACTIONS_SETTING_ACTION_H_
#define MORVANE_ACTIONS_SETTING_ACTION_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morvane/patterns/condition.h"
#include "morvane/platform/name_folding.h"

namespace morvane {

class IniFileImage;
class IniSectionsImaging;
class SectionContAction;
class NameRegex;

// ---- Image operations used by the setting actions.

// The names of the parameters of section `section` whose lower-cased name wholly matches
// `pattern` (a non-empty pattern text), in the section's name order, each name once (names
// that differ only in letter case count as one). Empty when there is no such section.
std::vector<std::string> SettingNamesMatching(const IniFileImage& image, std::string_view section,
                                              std::string_view pattern);
// The same for a section at hand.
std::vector<std::string> SettingNamesMatching(const IniSectionsImaging& section,
                                              std::string_view pattern);

// Adds a parameter `name` (exactly as given, new id, no comments) to section `section`, with
// the text of `value` and hasValue = value.has_value(); parameters of the same name stay. When the
// section is missing, prints the "section not defined" warning and adds nothing.
void AddSetting(IniFileImage& image, const std::string& section, const std::string& name,
                const std::optional<std::string>& value);

// ---- The actions.

class SettingAction {
public:
    virtual ~SettingAction() = default;
    SettingAction(const SettingAction&) = delete;
    SettingAction& operator=(const SettingAction&) = delete;

    // Applies the action to the image, after the gate (IsValid, then the conditions).
    virtual void Execute(IniFileImage& image) = 0;
    // False when a name that must be plain is a pattern; prints this class's warning first.
    virtual bool IsValid() const = 0;

    const SectionContAction& Owner() const { return owner_; }
    // The setting_name text as written.
    const std::string& SettingName() const { return settingName_; }
    // Empty for a plain name, else the wildcard expression made of it.
    const std::string& SettingPattern() const { return settingPattern_; }
    const ConditionList& Conditions() const { return conditions_; }
    void SetConditions(ConditionList conditions) { conditions_ = std::move(conditions); }

    // The setting names the action works on in `section`: the names matching SettingPattern()
    // when it is not empty, otherwise SettingName() alone.
    std::vector<std::string> SelectSettings(const IniSectionsImaging& section) const;
    // Whether `name` matches SettingPattern() (which must not be empty).
    bool MatchesPattern(std::string_view name) const;

    // While one lives, SelectSettings matches each distinct name against the pattern once,
    // remembering the answer: the sections of a file mostly repeat the same names. Live only
    // within one run over one image (the memory holds views of its names).
    class NameMemoScope {
    public:
        // `folding`: that of the image the names come from.
        NameMemoScope(const SettingAction& action, NameFolding folding) : action_(action) {
            action_.memo_.emplace();
            action_.memo_->folding = folding;
            if (folding == NameFolding::kCp1251) {
                action_.memo_->prefix = action_.PatternPrefix();
            }
        }
        ~NameMemoScope() { action_.memo_.reset(); }
        NameMemoScope(const NameMemoScope&) = delete;
        NameMemoScope& operator=(const NameMemoScope&) = delete;

    private:
        const SettingAction& action_;
    };

protected:
    // `owner` must outlive the action (it owns it).
    SettingAction(const SectionContAction& owner, std::string settingName);

    bool PassesGate(const IniFileImage& image) const;

private:
    std::string PatternPrefix() const;
    // SettingPattern() for names that fold as `folding` says.
    std::string PatternFor(NameFolding folding) const;

    struct NameMemo {
        // What every matching name begins with, lower-cased (empty when the pattern says
        // nothing so simple): names without it are no match, with no look-up.
        std::string prefix;
        NameFolding folding;                                 // of the image the names come from
        std::shared_ptr<const NameRegex> compiled;           // made at the first name
        std::unordered_map<std::string_view, bool> matches;  // by the name's exact bytes
    };

    const SectionContAction& owner_;
    std::string settingName_;
    std::string settingPattern_;
    ConditionList conditions_;
    mutable std::optional<NameMemo> memo_;  // while a NameMemoScope lives
};

// Adds the setting to every selected section (setting_to="+"); the name must be plain.
class SettingAddAction : public SettingAction {
public:
    // `value`: set when the element has a setting_value attribute (even empty).
    SettingAddAction(const SectionContAction& owner, std::string settingName,
                     std::optional<std::string> value);
    void Execute(IniFileImage& image) override;
    bool IsValid() const override;
    const std::optional<std::string>& Value() const { return value_; }

private:
    std::optional<std::string> value_;
};

// Removes every parameter of each selected name (setting_to="-").
class SettingRemoveAction : public SettingAction {
public:
    SettingRemoveAction(const SectionContAction& owner, std::string settingName)
        : SettingAction(owner, std::move(settingName)) {}
    void Execute(IniFileImage& image) override;
    bool IsValid() const override { return true; }
};

// Renames every parameter of each selected name to `newName` (setting_to="<name>"), keeping
// its id, value and comments; each parameter is renamed once. The new name must be plain.
class SettingRenameAction : public SettingAction {
public:
    SettingRenameAction(const SectionContAction& owner, std::string settingName,
                        std::string newName);
    void Execute(IniFileImage& image) override;
    bool IsValid() const override;
    const std::string& NewName() const { return newName_; }
    const std::string& NewNamePattern() const { return newNamePattern_; }

private:
    std::string newName_;
    std::string newNamePattern_;
};

// Sets the value of every parameter of each selected name (setting_value="<text>"); creates
// nothing.
class SettingSetValueAction : public SettingAction {
public:
    SettingSetValueAction(const SectionContAction& owner, std::string settingName,
                          std::string value)
        : SettingAction(owner, std::move(settingName)), value_(std::move(value)) {}
    void Execute(IniFileImage& image) override;
    bool IsValid() const override { return true; }
    const std::string& Value() const { return value_; }

private:
    std::string value_;
};

// Moves the parameters of each selected name into the target section(s) (move_to="<name>"):
// copies keeping their ids, then removes them from the source. The target may be a wildcard
// name. A move never copies into its own source section, and it removes the source's
// parameters only when it copied them into at least one other section: a move whose only
// target is the source section, or whose target does not exist, leaves the source unchanged.
class SettingMoveAction : public SettingAction {
public:
    SettingMoveAction(const SectionContAction& owner, std::string settingName,
                      std::string targetSection)
        : SettingMoveAction(owner, std::move(settingName), std::move(targetSection), true) {}
    void Execute(IniFileImage& image) override;
    bool IsValid() const override { return true; }
    const std::string& TargetSection() const { return targetSection_; }
    const std::string& TargetPattern() const { return targetPattern_; }

protected:
    SettingMoveAction(const SectionContAction& owner, std::string settingName,
                      std::string targetSection, bool removesSource);

private:
    std::string targetSection_;
    std::string targetPattern_;
    bool removesSource_;
};

// Copies the parameters of each selected name into the target section(s) (copy_to="<name>"),
// keeping their ids; also into the source section itself when a target pattern selects it.
class SettingCopyAction : public SettingMoveAction {
public:
    SettingCopyAction(const SectionContAction& owner, std::string settingName,
                      std::string targetSection)
        : SettingMoveAction(owner, std::move(settingName), std::move(targetSection), false) {}
};

// Divides (divider="<number>") or multiplies (multiplier="<number>") the values of every
// parameter of each selected name by the rules of number_spec.h, and gives each hasValue.
// Values that are not numbers, and every value when the number text is not a number, stay as
// they are. A zero divider, or a result beyond the exact range, leaves the value unchanged and
// prints a warning.
class SettingDivideAction : public SettingAction {
public:
    SettingDivideAction(const SectionContAction& owner, std::string settingName,
                        std::string divider)
        : SettingAction(owner, std::move(settingName)), divider_(std::move(divider)) {}
    void Execute(IniFileImage& image) override;
    bool IsValid() const override { return true; }
    const std::string& Divider() const { return divider_; }

private:
    std::string divider_;
};

class SettingMultiplyAction : public SettingAction {
public:
    SettingMultiplyAction(const SectionContAction& owner, std::string settingName,
                          std::string multiplier)
        : SettingAction(owner, std::move(settingName)), multiplier_(std::move(multiplier)) {}
    void Execute(IniFileImage& image) override;
    bool IsValid() const override { return true; }
    const std::string& Multiplier() const { return multiplier_; }

private:
    std::string multiplier_;
};

// Stands for a Setting element whose text the file's encoding cannot hold: prints a warning
// (WarnUnwritableText, section_action.h) each time it runs, and changes nothing.
class SettingSkipAction : public SettingAction {
public:
    SettingSkipAction(const SectionContAction& owner, std::string settingName, std::string text)
        : SettingAction(owner, std::move(settingName)), text_(std::move(text)) {}
    void Execute(IniFileImage& image) override;
    bool IsValid() const override { return true; }

private:
    std::string text_;
};

}  // namespace morvane

#endif  // MORVANE_ACTIONS_SETTING_ACTION_H_
