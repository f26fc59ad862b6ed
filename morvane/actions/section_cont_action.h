// CSectionContAction: the section action that carries setting actions.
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

class CSectionContAction : public CSectionAction, public Library::Xml::XmlVisitor {
public:
    CSectionContAction(std::string sectionName, bool sectionNamesAreRegex)
        : CSectionAction(std::move(sectionName), sectionNamesAreRegex) {}

    // The gate, then Execute of every setting action in order (each with its own gate).
    void Execute(CIniFileImage& image) override;
    bool IsValid() const override { return true; }

    // Reads one Setting element into a setting action and walks on into the children. Which
    // attribute makes which action (attributes count as present when non-empty; the first
    // matching rule wins; values are looked up in the element and everything below it, the
    // last occurrence winning):
    //   no setting_name           -> none
    //   setting_to="-"            -> CSettingRemoveAction
    //   setting_to="+"            -> CSettingAddAction (value = setting_value when written at
    //                                all, even empty)
    //   setting_to="<other>"      -> CSettingRenameAction
    //   setting_value             -> CSettingSetValueAction
    //   copy_to                   -> CSettingCopyAction
    //   move_to                   -> CSettingMoveAction
    //   divider                   -> CSettingDivideAction
    //   multiplier                -> CSettingMultiplyAction
    //   otherwise                 -> none
    // A built action whose IsValid is false (its warning is printed) is dropped; otherwise its
    // conditions are parsed from case_setting and case_default_setting and it is appended.
    // Throws CParserError for a malformed condition. Elements of other names are only walked.
    bool VisitElement(Library::Xml::ElementNode& element) override;

    const std::vector<std::unique_ptr<CSettingAction>>& SettingActions() const {
        return settingActions_;
    }
    // Appends an action built by the caller (its owner must be this object).
    void AddSettingAction(std::unique_ptr<CSettingAction> action) {
        settingActions_.push_back(std::move(action));
    }

private:
    std::vector<std::unique_ptr<CSettingAction>> settingActions_;
};

#endif  // MORVANE_ACTIONS_SECTION_CONT_ACTION_H_
