#include "morvane/actions/action_executor.h"

void CActionExecutorContainer::AddAction(std::unique_ptr<CSectionAction> action) {
    if (!action) return;
    // The shared pointer is made before the list grows: if either step throws, the unique
    // pointer still owns the action and destroys it.
    std::shared_ptr<CSectionAction> shared(std::move(action));
    actionList_.push_back(std::move(shared));
}

void CActionExecutorContainer::Run(CIniFileImage& image) const {
    for (const auto& action : actionList_) {
        if (action) action->Execute(image);
    }
}
