// ActionExecutorContainer: the section actions of one conversion job, in scheme order.
//
// The scheme loader fills one container per file entry; each conversion job gets a copy, and
// copies share the same action objects (an action lives as long as the last list holding it).
// Running the container executes every action to completion, first to last, on the job's
// image: later actions see the image as the earlier ones left it. Whatever no action touches
// stays in the image as it was read.
//
// Single-threaded: one thread fills a container, one thread runs it.
#ifndef MORVANE_ACTIONS_ACTION_EXECUTOR_H_
#define MORVANE_ACTIONS_ACTION_EXECUTOR_H_

#include <memory>
#include <vector>

#include "morvane/actions/section_action.h"

namespace morvane {

class IniFileImage;

class ActionExecutorContainer {
public:
    using ActionList = std::vector<std::shared_ptr<SectionAction>>;

    ActionExecutorContainer() = default;
    virtual ~ActionExecutorContainer() = default;
    ActionExecutorContainer(const ActionExecutorContainer&) = default;
    ActionExecutorContainer& operator=(const ActionExecutorContainer&) = default;

    // Appends a newly created action; the container takes ownership. If appending fails
    // (std::bad_alloc, which propagates), the action is destroyed. A null action is ignored.
    void AddAction(std::unique_ptr<SectionAction> action);
    void AddAction(SectionAction* action) { AddAction(std::unique_ptr<SectionAction>(action)); }

    // Executes every action, first to last, on `image`; empty entries are skipped. Warnings
    // of the actions are printed and do not stop the run; an error raised by an action (an
    // invalid regular expression) propagates and the remaining actions do not run.
    void Run(IniFileImage& image) const;

    const ActionList& Actions() const { return actionList_; }
    bool Empty() const { return actionList_.empty(); }

private:
    ActionList actionList_;
};

}  // namespace morvane

#endif  // MORVANE_ACTIONS_ACTION_EXECUTOR_H_
