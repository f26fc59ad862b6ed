/*
 * Keeps one process-wide record of the strict flag, the mute flag and the count, which both
 * warning functions consult. The scope classes save what they change and put it back when
 * destroyed, so they must end in reverse order of their creation.
 */
#include "morvane/platform/warnings.h"

#include "morvane/platform/console.h"

namespace morvane {
namespace {

struct WarningState {
    bool strict = false;
    bool muted = false;
    std::size_t count = 0;
};

WarningState& State() {
    static WarningState state;
    return state;
}

}  // namespace

void Warn(std::string_view pattern, std::initializer_list<std::string_view> names) {
    // A muted warning leaves before the count, so WarningScope::Count does not see it either.
    if (State().muted) return;
    ++State().count;
    ConsoleWrite(pattern, names);
}

bool StrictChecksOn() { return State().strict; }

void StrictWarn(std::string_view pattern, std::initializer_list<std::string_view> names) {
    if (State().strict) Warn(pattern, names);
}

WarningScope::WarningScope(bool strict)
    : previousStrict_(State().strict), previousCount_(State().count) {
    State().strict = strict;
    State().count = 0;
}

WarningScope::~WarningScope() {
    State().strict = previousStrict_;
    // Adds instead of restoring: 1 warning before the scope and 1 inside it make 2.
    State().count += previousCount_;
}

std::size_t WarningScope::Count() const { return State().count; }

WarningsMuted::WarningsMuted() : previous_(State().muted) { State().muted = true; }

WarningsMuted::~WarningsMuted() { State().muted = previous_; }

}  // namespace morvane
