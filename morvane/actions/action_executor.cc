#include "morvane/actions/action_executor.h"

namespace morvane {

void ActionExecutorContainer::AddAction(std::unique_ptr<SectionAction> action) {
    if (!action) return;
    // The shared pointer is made before the list grows: if either step throws, the unique
    // pointer still owns the action and destroys it.
    std::shared_ptr<SectionAction> shared(std::move(action));
    actionList_.push_back(std::move(shared));
}

void ActionExecutorContainer::Run(IniFileImage& image) const {
    for (const auto& action : actionList_) {
        if (action) action->Execute(image);
    }
}

}  // namespace morvane
