#include "morvane/actions/setting_action.h"

#include <algorithm>
#include <memory>

#include "morvane/actions/number_spec.h"
#include "morvane/actions/section_action.h"
#include "morvane/actions/section_cont_action.h"
#include "morvane/ini/ini_file_image.h"
#include "morvane/patterns/name_pattern.h"
#include "morvane/patterns/name_regex.h"
#include "morvane/platform/cp1251.h"
#include "morvane/platform/placeholders.h"
#include "morvane/platform/warnings.h"

namespace morvane {

namespace {

// "[WARNING!] Имя параметра при добавлении параметра не может быть шаблоном. [%s]"
constexpr std::string_view kAddPatternWarning =
    "\n[WARNING!] \xC8\xEC\xFF \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xE0 \xEF\xF0\xE8 \xE4\xEE\xE1\xE0"
    "\xE2\xEB\xE5\xED\xE8\xE8 \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xE0 \xED\xE5 \xEC\xEE\xE6\xE5\xF2 "
    "\xE1\xFB\xF2\xFC \xF8\xE0\xE1\xEB\xEE\xED\xEE\xEC. [%s]";
// "[WARNING!] Имя параметра при переимениовании параметра не может быть шаблоном. [%s]"
// (the word "переимениовании" is spelled as the operators know it).
constexpr std::string_view kRenamePatternWarning =
    "\n[WARNING!] \xC8\xEC\xFF \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xE0 \xEF\xF0\xE8 \xEF\xE5\xF0\xE5"
    "\xE8\xEC\xE5\xED\xE8\xEE\xE2\xE0\xED\xE8\xE8 \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xE0 \xED\xE5 "
    "\xEC\xEE\xE6\xE5\xF2 \xE1\xFB\xF2\xFC \xF8\xE0\xE1\xEB\xEE\xED\xEE\xEC. [%s]";
// "[WARNING] Секция [%s] не определена в Xml-схеме! Данные параметра '%s' будут пропущены."
constexpr std::string_view kSectionMissingWarning =
    "\n[WARNING] \xD1\xE5\xEA\xF6\xE8\xFF [%s] \xED\xE5 \xEE\xEF\xF0\xE5\xE4\xE5\xEB\xE5\xED\xE0 "
    "\xE2 Xml-\xF1\xF5\xE5\xEC\xE5! \xC4\xE0\xED\xED\xFB\xE5 \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xE0 "
    "'%s' \xE1\xF3\xE4\xF3\xF2 \xEF\xF0\xEE\xEF\xF3\xF9\xE5\xED\xFB.";
constexpr std::string_view kDivisionByZeroWarning =
    "\n[WARNING] Division by zero: the parameter '%s' in section [%s] keeps its value '%s' "
    "(divider '%s').";
constexpr std::string_view kOutOfRangeWarning =
    "\n[WARNING] The result of converting the parameter '%s' in section [%s] is out of range: "
    "it keeps its value '%s'.";

// Strict mode: reports a plain setting name of `action` that names no parameter of
// `section`.
void ReportUnmatchedSetting(const SettingAction& action, const IniFileImage& image,
                            IniSectionsImaging& section) {
    if (!StrictChecksOn() || !action.SettingPattern().empty()) return;
    if (section.HasParameter(action.SettingName())) return;
    StrictWarn(
        "\n[WARNING] File '%s': the scheme names setting '%s' of section [%s], which is not in "
        "the file; the action did nothing there.",
        {image.fileName, action.SettingName(), section.Name()});
}

// Calls `visit(section)` for every selected section that exists, after the strict check of a
// plain setting name, with the action's memory of matched names alive.
template <typename Visit>
void ForEachSelectedSection(const SettingAction& action, IniFileImage& image, Visit visit) {
    const SettingAction::NameMemoScope memo(action, image.Folding());
    action.Owner().VisitSelection(image, [&](const std::string&, IniSectionsImaging* section) {
        if (section == nullptr) return;
        ReportUnmatchedSetting(action, image, *section);
        visit(*section);
    });
}

// Calls `apply(section, name)` for every selected section that exists and every selected
// setting name in it.
template <typename Apply>
void ForEachSelected(const SettingAction& action, IniFileImage& image, Apply apply) {
    ForEachSelectedSection(action, image, [&](IniSectionsImaging& section) {
        if (action.SettingPattern().empty()) {
            apply(section, action.SettingName());  // a plain name: nothing to select
            return;
        }
        for (const std::string& name : action.SelectSettings(section)) apply(section, name);
    });
}

// AddSetting for a section looked up already (`found`, nullptr when there is none).
void AddSettingTo(IniFileImage& image, IniSectionsImaging* found, const std::string& section,
                  const std::string& name, const std::optional<std::string>& value) {
    if (found == nullptr) {
        Warn(kSectionMissingWarning, {section, name});
        return;
    }
    // A second line of the same name would be read by most programs as the first one alone,
    // or refused: the existing setting stays as it is, as an added section that exists does.
    if (found->HasParameter(name)) {
        Warn(
            "\n[WARNING] File '%s': setting '%s' of section [%s], which the scheme adds, is "
            "already in the file; it is not added a second time.",
            {image.fileName, name, found->Name()});
        return;
    }
    found->AddParameter(image.MakeParameter(image.TakeId(), image.KeepText(name),
                                            image.KeepText(value.value_or("")), value.has_value()));
}

// Divides or multiplies every parameter `name` of `section`.
void ConvertParameters(IniFileImage& image, IniSectionsImaging& section, const std::string& name,
                       const NumberSpec& spec, std::string_view numberText,
                       NumberOperation operation) {
    const NameFolding folding = section.Folding();
    for (ParameterImage& parameter : section.parameters) {
        if (!parameter.HasName(name, folding)) continue;
        const std::string_view old = parameter.Value();
        const NumberResult result = ConvertNumber(old, spec, operation);
        switch (result.status) {
            case NumberResult::Status::kDivisionByZero:
                Warn(kDivisionByZeroWarning, {parameter.Name(), section.Name(), old, numberText});
                break;
            case NumberResult::Status::kOutOfRange:
                Warn(kOutOfRangeWarning, {parameter.Name(), section.Name(), old});
                break;
            case NumberResult::Status::kUnchanged:
                // A number text that is not a number is reported once, when the scheme loads.
                if (spec.kind != NumberSpec::Kind::kInvalid) {
                    StrictWarn(
                        "\n[WARNING] File '%s': the value '%s' of setting '%s' in section [%s] "
                        "is not a number; it was left unchanged.",
                        {image.fileName, old, parameter.Name(), section.Name()});
                }
                break;
            case NumberResult::Status::kChanged:
                break;
        }
        // An unchanged text keeps its bytes where they are.
        if (result.text != old) image.SetValueCopy(parameter, result.text);
        parameter.SetValue(parameter.Value());  // an '=' in any case
    }
}

}  // namespace

std::vector<std::string> SettingNamesMatching(const IniFileImage& image, std::string_view section,
                                              std::string_view pattern) {
    const IniSectionsImaging* found = image.FindSection(section);
    if (found == nullptr) return {};
    return SettingNamesMatching(*found, pattern);
}

namespace {

// SettingNamesMatching with `matches(name)` telling whether a name matches.
template <typename Matches>
std::vector<std::string> NamesMatchingIn(const IniSectionsImaging& found, Matches matches) {
    const NameFolding folding = found.Folding();
    std::vector<std::string> names;
    for (const ParameterImage& parameter : found.parameters) {
        const std::string_view name = parameter.Name();
        if (!matches(name)) continue;
        bool taken = false;
        for (const std::string& earlier : names) {
            taken = taken || EqualNames(earlier, name, folding);
        }
        if (!taken) names.emplace_back(name);
    }
    // In the order of the names, as the image has always listed them.
    std::sort(names.begin(), names.end(), CaseInsensitiveLess{folding});
    return names;
}

}  // namespace

std::vector<std::string> SettingNamesMatching(const IniSectionsImaging& found,
                                              std::string_view pattern) {
    if (found.parameters.empty()) return {};
    const auto compiled = CompileNamePattern(pattern);
    const NameFolding folding = found.Folding();
    return NamesMatchingIn(found, [&compiled, folding](std::string_view name) {
        return NameMatches(*compiled, name, folding);
    });
}

void AddSetting(IniFileImage& image, const std::string& section, const std::string& name,
                const std::optional<std::string>& value) {
    AddSettingTo(image, image.FindSection(section), section, name, value);
}

SettingAction::SettingAction(const SectionContAction& owner, std::string settingName)
    : owner_(owner),
      settingName_(std::move(settingName)),
      settingPattern_(MakeNamePattern(settingName_)) {}

std::string SettingAction::PatternFor(NameFolding folding) const {
    if (folding == NameFolding::kCp1251) return settingPattern_;
    return MakeNamePattern(settingName_, folding);
}

std::vector<std::string> SettingAction::SelectSettings(const IniSectionsImaging& section) const {
    if (settingPattern_.empty()) return {settingName_};
    if (!memo_) return SettingNamesMatching(section, PatternFor(section.Folding()));
    return NamesMatchingIn(section, [this](std::string_view name) { return MatchesPattern(name); });
}

bool SettingAction::MatchesPattern(std::string_view name) const {
    if (!memo_) return NameMatches(*CompileNamePattern(settingPattern_), name);
    if (memo_->folding != NameFolding::kCp1251) {
        const auto [known, added] = memo_->matches.try_emplace(name, false);
        if (added) {
            if (!memo_->compiled) memo_->compiled = CompileNamePattern(PatternFor(memo_->folding));
            known->second = NameMatches(*memo_->compiled, name, memo_->folding);
        }
        return known->second;
    }
    const std::string& prefix = memo_->prefix;
    if (name.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (ToLower1251(static_cast<unsigned char>(name[i])) !=
            static_cast<unsigned char>(prefix[i])) {
            return false;
        }
    }
    const auto [known, added] = memo_->matches.try_emplace(name, false);
    if (added) {
        // Compiled at the first name, as SettingNamesMatching does: an invalid expression is
        // an error only where there is a name to match.
        if (!memo_->compiled) memo_->compiled = CompileNamePattern(settingPattern_);
        known->second = NameMatches(*memo_->compiled, name);
    }
    return known->second;
}

std::string SettingAction::PatternPrefix() const {
    // Only a name of letters, digits, '_' and '*' makes an expression of plain characters and
    // wildcards, which a matching name must begin with up to the first wildcard; any other
    // character may be an operator of the expression (an alternative, a repetition).
    for (const char c : settingName_) {
        if (c != '*' && c != '_' && !IsAlnum1251(static_cast<unsigned char>(c))) return {};
    }
    return morvane::ToLower1251(std::string_view(settingName_).substr(0, settingName_.find('*')));
}

bool SettingAction::PassesGate(const IniFileImage& image) const {
    return IsValid() && EvaluateConditions(conditions_, image);
}

SettingAddAction::SettingAddAction(const SectionContAction& owner, std::string settingName,
                                   std::optional<std::string> value)
    : SettingAction(owner, std::move(settingName)), value_(std::move(value)) {}

void SettingAddAction::Execute(IniFileImage& image) {
    if (!PassesGate(image)) return;
    Owner().VisitSelection(image, [&](const std::string& name, IniSectionsImaging* section) {
        AddSettingTo(image, section, name, SettingName(), value_);
    });
}

bool SettingAddAction::IsValid() const {
    if (SettingPattern().empty()) return true;
    Warn(kAddPatternWarning, {SettingName()});
    return false;
}

void SettingRemoveAction::Execute(IniFileImage& image) {
    if (!PassesGate(image)) return;
    ForEachSelectedSection(*this, image, [this](IniSectionsImaging& section) {
        if (SettingPattern().empty()) {
            section.RemoveParameters(SettingName());
            return;
        }
        // The names SelectSettings would give are those of the parameters that match, and a
        // name equal to one of them but for letter case matches as well (the code page folds
        // the same letters to upper and to lower case): removing every parameter that matches
        // removes exactly those names, in one pass.
        std::erase_if(section.parameters, [this](const ParameterImage& parameter) {
            return MatchesPattern(parameter.Name());
        });
    });
}

SettingRenameAction::SettingRenameAction(const SectionContAction& owner, std::string settingName,
                                         std::string newName)
    : SettingAction(owner, std::move(settingName)),
      newName_(std::move(newName)),
      newNamePattern_(MakeNamePattern(newName_)) {}

void SettingRenameAction::Execute(IniFileImage& image) {
    if (!PassesGate(image)) return;
    const std::string_view newName = image.KeepText(newName_);
    ForEachSelected(*this, image, [newName](IniSectionsImaging& section, const std::string& name) {
        // Each is renamed exactly once, also when the new name equals the old one but for
        // letter case.
        section.RenameParameters(name, newName);
    });
}

bool SettingRenameAction::IsValid() const {
    if (newNamePattern_.empty()) return true;
    Warn(kRenamePatternWarning, {newName_});
    return false;
}

void SettingSetValueAction::Execute(IniFileImage& image) {
    if (!PassesGate(image)) return;
    const std::string_view value = image.KeepText(value_);
    ForEachSelected(*this, image,
                    [value, &image](IniSectionsImaging& section, const std::string& name) {
                        for (ParameterImage& parameter : section.parameters) {
                            if (parameter.HasName(name, section.Folding())) {
                                image.SetValue(parameter, value);
                            }
                        }
                    });
}

SettingMoveAction::SettingMoveAction(const SectionContAction& owner, std::string settingName,
                                     std::string targetSection, bool removesSource)
    : SettingAction(owner, std::move(settingName)),
      targetSection_(std::move(targetSection)),
      targetPattern_(MakeNamePattern(targetSection_)),
      removesSource_(removesSource) {}

void SettingMoveAction::Execute(IniFileImage& image) {
    if (!PassesGate(image)) return;
    const NameFolding folding = image.Folding();
    const std::vector<std::string> targetNames =
        targetPattern_.empty()
            ? std::vector<std::string>{targetSection_}
            : SectionNamesMatching(image, folding == NameFolding::kCp1251
                                              ? targetPattern_
                                              : MakeNamePattern(targetSection_, folding));
    // Setting actions never add, remove or rename a section: each target is looked up once.
    std::vector<IniSectionsImaging*> targets;
    for (const std::string& targetName : targetNames) {
        if (IniSectionsImaging* target = image.FindSection(targetName)) targets.push_back(target);
    }
    if (StrictChecksOn() && targetPattern_.empty() &&
        image.FindSection(targetSection_) == nullptr) {
        StrictWarn(
            "\n[WARNING] File '%s': the scheme names section [%s] as the target of setting '%s', "
            "which is not in the file; nothing was copied or moved there.",
            {image.fileName, targetSection_, SettingName()});
    }
    if (targetNames.empty()) return;

    ForEachSelected(*this, image, [&](IniSectionsImaging& source, const std::string& name) {
        // The parameters as they are before the first target's turn: every target gets the
        // same copies, and copies added now are never copied again, also when a target is the
        // source itself.
        std::vector<ParameterImage> snapshot;
        for (const ParameterImage* parameter : source.FindParameters(name)) {
            snapshot.push_back(*parameter);
        }
        if (snapshot.empty()) return;
        bool copiedElsewhere = false;
        for (IniSectionsImaging* target : targets) {
            // Moving a setting into its own section would only duplicate it.
            if (removesSource_ && &source == target) continue;
            for (const ParameterImage& parameter : snapshot) target->AddParameter(parameter);
            if (&source != target) copiedElsewhere = true;
        }
        // Only what now lives somewhere else is removed, so a move never loses a setting.
        if (removesSource_ && copiedElsewhere) source.RemoveParameters(name);
    });
}

void SettingDivideAction::Execute(IniFileImage& image) {
    if (!PassesGate(image)) return;
    const NumberSpec spec = ParseNumberSpec(divider_);
    ForEachSelected(*this, image, [&](IniSectionsImaging& section, const std::string& name) {
        ConvertParameters(image, section, name, spec, divider_, NumberOperation::kDivide);
    });
}

void SettingMultiplyAction::Execute(IniFileImage& image) {
    if (!PassesGate(image)) return;
    const NumberSpec spec = ParseNumberSpec(multiplier_);
    ForEachSelected(*this, image, [&](IniSectionsImaging& section, const std::string& name) {
        ConvertParameters(image, section, name, spec, multiplier_, NumberOperation::kMultiply);
    });
}

void SettingSkipAction::Execute(IniFileImage& image) { WarnUnwritableText(image, text_); }

}  // namespace morvane
