/*
 * Turns the Setting elements of a scheme into setting actions while the scheme loads, and later
 * runs them on an image. VisitElement picks one action for each Setting element, drops it if its
 * names are invalid, and appends the rest to settingActions_ in document order. Execute checks the
 * gate once for the whole group, fixes the section selection and lets the actions share it, each
 * working on what the earlier ones left.
 */
#include "morvane/actions/section_cont_action.h"

#include "morvane/actions/number_spec.h"
#include "morvane/ini/ini_file_image.h"
#include "morvane/platform/warnings.h"
#include "morvane/xml/xml_node.h"
#include "morvane/xml/xml_value.h"

namespace morvane {

namespace {

// An attribute looked up in an element and everything below it; the last occurrence wins.
xml::XmlValue Lookup(xml::ElementNode& element, const char* name) {
    // The search also covers nested elements, so a Setting named "A" that contains a Setting named
    // "B" reads "B" as its own name.
    xml::XmlValue value(name);
    value.VisitElement(element);
    return value;
}

// Strict mode: a divider or multiplier that is not a number makes an action that changes
// nothing.
void ReportNotANumber(const char* attribute, const std::string& text,
                      const std::string& settingName, const std::string& sectionName) {
    if (!StrictChecksOn()) return;
    // The text is parsed here just for the report; the action is built either way and parses it
    // again when it runs.
    if (ParseNumberSpec(text).kind != NumberSpec::Kind::kInvalid) return;
    StrictWarn(
        "\n[WARNING] The scheme's %s '%s' for setting '%s' of section [%s] is not a number; "
        "the action changes no value.",
        {attribute, text, settingName, sectionName});
}

}  // namespace

void SectionContAction::Execute(IniFileImage& image) {
    if (!PassesGate(image)) return;
    ReportUnmatchedSection(image);
    // Setting actions change parameters only, never which sections there are.
    struct Held {
        // The held selection points into this image. Releasing it in a destructor also covers a
        // setting action that throws, for example on an invalid regular expression; otherwise the
        // next image would be worked on through the old pointers.
        SectionContAction& action;
        ~Held() { action.ReleaseSelection(); }
    } held{*this};
    HoldSelection(image);
    for (const auto& action : settingActions_) action->Execute(image);
}

bool SectionContAction::VisitElement(xml::ElementNode& element) {
    if (element.Name() == "Setting") {
        const xml::XmlValue name = Lookup(element, "setting_name");
        xml::XmlValue unwritable(kUnwritableTextAttribute);
        // Only the element's own attributes are checked, unlike the lookups around it: a nested
        // element with the mark must not turn this one into a skipping action.
        for (const auto& attribute : element.Attributes()) unwritable.VisitAttribute(*attribute);
        const xml::XmlValue to = Lookup(element, "setting_to");
        const xml::XmlValue value = Lookup(element, "setting_value");
        const xml::XmlValue divider = Lookup(element, "divider");
        const xml::XmlValue multiplier = Lookup(element, "multiplier");
        const xml::XmlValue condition = Lookup(element, "case_setting");
        const xml::XmlValue copyTo = Lookup(element, "copy_to");
        const xml::XmlValue moveTo = Lookup(element, "move_to");
        const xml::XmlValue conditionDefault = Lookup(element, "case_default_setting");

        std::unique_ptr<SettingAction> action;
        const std::string& settingName = name.Value();
        if (settingName.empty()) {
            // No setting name: the element does nothing.
        } else if (unwritable.Found()) {
            action = std::make_unique<SettingSkipAction>(*this, settingName, unwritable.Value());
        } else if (to.Value() == "-") {
            action = std::make_unique<SettingRemoveAction>(*this, settingName);
        } else if (to.Value() == "+") {
            // Keeps an absent setting_value (no value) apart from setting_value="" (an empty
            // value), which Value() alone could not do.
            std::optional<std::string> added;
            if (value.Found()) added = value.Value();
            action = std::make_unique<SettingAddAction>(*this, settingName, added);
        } else if (!to.Value().empty()) {
            action = std::make_unique<SettingRenameAction>(*this, settingName, to.Value());
        } else if (!value.Value().empty()) {
            // An empty setting_value does not reach this branch, so setting_value="" with
            // copy_to="X" makes a copy action.
            action = std::make_unique<SettingSetValueAction>(*this, settingName, value.Value());
        } else if (!copyTo.Value().empty()) {
            action = std::make_unique<SettingCopyAction>(*this, settingName, copyTo.Value());
        } else if (!moveTo.Value().empty()) {
            action = std::make_unique<SettingMoveAction>(*this, settingName, moveTo.Value());
        } else if (!divider.Value().empty()) {
            ReportNotANumber("divider", divider.Value(), settingName, SectionName());
            action = std::make_unique<SettingDivideAction>(*this, settingName, divider.Value());
        } else if (!multiplier.Value().empty()) {
            ReportNotANumber("multiplier", multiplier.Value(), settingName, SectionName());
            action =
                std::make_unique<SettingMultiplyAction>(*this, settingName, multiplier.Value());
        }

        // An action whose names break its rules is dropped at load; IsValid printed why.
        if (action && action->IsValid()) {
            // Conditions are parsed only for an action that is kept, so a malformed condition on a
            // dropped one raises no error.
            action->SetConditions(ParseConditions(condition.Value(), conditionDefault.Value()));
            settingActions_.push_back(std::move(action));
        }
    }
    // Children are walked after the element itself is handled, so the action of an outer Setting
    // stands before those nested in it.
    return XmlVisitor::VisitElement(element);
}

}  // namespace morvane
