// SectionContAction: the section action that carries setting actions.
//
// Built from a Section element that neither removes, adds, renames nor copies its section. The
// scheme loader hands it that Section element once, through VisitElement; it turns every
// Setting element below it, at any depth and in document order, into a setting action. When
// executed it runs its setting actions in order on the sections it selects.
//
// Used by one thread; the scheme loader builds it, the converter executes it.
#ifndef MORVANE_ACTIONS_SECTION_CONT_ACTION_H_
#define MORVANE_ACTIONS_SECTION_CONT_ACTION_H_

#include <memory>
#include <string>
#include <vector>

#include "morvane/actions/section_action.h"
#include "morvane/actions/setting_action.h"
#include "morvane/xml/xml_visitor.h"

namespace morvane {

class SectionContAction : public SectionAction, public xml::XmlVisitor {
public:
    SectionContAction(std::string sectionName, bool sectionNamesAreRegex)
        : SectionAction(std::move(sectionName), sectionNamesAreRegex) {}

    // The gate, then Execute of every setting action in order (each with its own gate).
    void Execute(IniFileImage& image) override;
    bool IsValid() const override { return true; }

    // Reads one Setting element into a setting action and walks on into the children. Which
    // attribute makes which action (attributes count as present when non-empty; the first
    // matching rule wins; values are looked up in the element and everything below it, the
    // last occurrence winning):
    //   no setting_name           -> none
    //   setting_to="-"            -> SettingRemoveAction
    //   setting_to="+"            -> SettingAddAction (value = setting_value when written at
    //                                all, even empty)
    //   setting_to="<other>"      -> SettingRenameAction
    //   setting_value             -> SettingSetValueAction
    //   copy_to                   -> SettingCopyAction
    //   move_to                   -> SettingMoveAction
    //   divider                   -> SettingDivideAction
    //   multiplier                -> SettingMultiplyAction
    //   otherwise                 -> none
    // A built action whose IsValid is false (its warning is printed) is dropped; otherwise its
    // conditions are parsed from case_setting and case_default_setting and it is appended.
    // Throws ParserError for a malformed condition. Elements of other names are only walked.
    bool VisitElement(xml::ElementNode& element) override;

    const std::vector<std::unique_ptr<SettingAction>>& SettingActions() const {
        return settingActions_;
    }
    // Appends an action built by the caller (its owner must be this object).
    void AddSettingAction(std::unique_ptr<SettingAction> action) {
        settingActions_.push_back(std::move(action));
    }

private:
    std::vector<std::unique_ptr<SettingAction>> settingActions_;
};

}  // namespace morvane

#endif  // MORVANE_ACTIONS_SECTION_CONT_ACTION_H_
