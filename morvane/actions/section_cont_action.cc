#include "morvane/actions/section_cont_action.h"

#include "morvane/actions/number_spec.h"
#include "morvane/ini/ini_file_image.h"
#include "morvane/platform/warnings.h"
#include "morvane/xml/xml_node.h"
#include "morvane/xml/xml_value.h"

namespace {

// An attribute looked up in an element and everything below it; the last occurrence wins.
TS::CXMLValue Lookup(Library::Xml::ElementNode& element, const char* name) {
    TS::CXMLValue value(name);
    value.VisitElement(element);
    return value;
}

// Strict mode: a divider or multiplier that is not a number makes an action that changes
// nothing.
void ReportNotANumber(const char* attribute, const std::string& text,
                      const std::string& settingName, const std::string& sectionName) {
    if (!morvane::StrictChecksOn()) return;
    if (ParseNumberSpec(text).kind != NumberSpec::Kind::kInvalid) return;
    morvane::StrictWarn(
        "\n[WARNING] The scheme's %s '%s' for setting '%s' of section [%s] is not a number; "
        "the action changes no value.",
        {attribute, text, settingName, sectionName});
}

}  // namespace

void CSectionContAction::Execute(CIniFileImage& image) {
    if (!PassesGate(image)) return;
    ReportUnmatchedSection(image);
    // Setting actions change parameters only, never which sections there are.
    struct Held {
        CSectionContAction& action;
        ~Held() { action.ReleaseSelection(); }
    } held{*this};
    HoldSelection(image);
    for (const auto& action : settingActions_) action->Execute(image);
}

bool CSectionContAction::VisitElement(Library::Xml::ElementNode& element) {
    if (element.Name() == "Setting") {
        const TS::CXMLValue name = Lookup(element, "setting_name");
        TS::CXMLValue unwritable(kUnwritableTextAttribute);
        for (const auto& attribute : element.Attributes()) unwritable.VisitAttribute(*attribute);
        const TS::CXMLValue to = Lookup(element, "setting_to");
        const TS::CXMLValue value = Lookup(element, "setting_value");
        const TS::CXMLValue divider = Lookup(element, "divider");
        const TS::CXMLValue multiplier = Lookup(element, "multiplier");
        const TS::CXMLValue condition = Lookup(element, "case_setting");
        const TS::CXMLValue copyTo = Lookup(element, "copy_to");
        const TS::CXMLValue moveTo = Lookup(element, "move_to");
        const TS::CXMLValue conditionDefault = Lookup(element, "case_default_setting");

        std::unique_ptr<CSettingAction> action;
        const std::string& settingName = name.Value();
        if (settingName.empty()) {
            // No setting name: the element does nothing.
        } else if (unwritable.Found()) {
            action = std::make_unique<CSettingSkipAction>(*this, settingName, unwritable.Value());
        } else if (to.Value() == "-") {
            action = std::make_unique<CSettingRemoveAction>(*this, settingName);
        } else if (to.Value() == "+") {
            COptional<std::string> added;
            if (value.Found()) added = value.Value();
            action = std::make_unique<CSettingAddAction>(*this, settingName, added);
        } else if (!to.Value().empty()) {
            action = std::make_unique<CSettingRenameAction>(*this, settingName, to.Value());
        } else if (!value.Value().empty()) {
            action = std::make_unique<CSettingSetValueAction>(*this, settingName, value.Value());
        } else if (!copyTo.Value().empty()) {
            action = std::make_unique<CSettingCopyAction>(*this, settingName, copyTo.Value());
        } else if (!moveTo.Value().empty()) {
            action = std::make_unique<CSettingMoveAction>(*this, settingName, moveTo.Value());
        } else if (!divider.Value().empty()) {
            ReportNotANumber("divider", divider.Value(), settingName, SectionName());
            action = std::make_unique<CSettingDivideAction>(*this, settingName, divider.Value());
        } else if (!multiplier.Value().empty()) {
            ReportNotANumber("multiplier", multiplier.Value(), settingName, SectionName());
            action =
                std::make_unique<CSettingMultiplyAction>(*this, settingName, multiplier.Value());
        }

        // An action whose names break its rules is dropped at load; IsValid printed why.
        if (action && action->IsValid()) {
            action->SetConditions(ParseConditions(condition.Value(), conditionDefault.Value()));
            settingActions_.push_back(std::move(action));
        }
    }
    return XmlVisitor::VisitElement(element);
}
