// Warnings of a conversion run, and strict mode.
//
// Every warning of the reader, the actions and the scheme loader goes through here, so that a
// run can tell whether any was given. There are two kinds:
//  - Warn: always printed (through the console writer) and counted;
//  - StrictWarn: a finding that only strict mode reports (a name that matches nothing, text
//    the reader ignores, a value a numeric action could not convert); printed and counted
//    only while a StrictChecks object lives, and otherwise dropped without a trace, so that a
//    run without strict mode prints exactly what it always printed.
// Messages follow the console convention: they begin with "\n" and do not end with one.
//
// Thread safety: Morvane is single-threaded; use these from one thread at a time.
#ifndef MORVANE_PLATFORM_WARNINGS_H_
#define MORVANE_PLATFORM_WARNINGS_H_

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace morvane {

// Prints the message built from `pattern` (the program's own text) and `names` (texts from
// outside, written as they are; see ConsoleWrite) and counts it.
void Warn(std::string_view pattern, std::initializer_list<std::string_view> names = {});

// True while strict checks are on. Callers test it before building a costly message.
bool StrictChecksOn();

// As Warn when strict checks are on; does nothing otherwise.
void StrictWarn(std::string_view pattern, std::initializer_list<std::string_view> names = {});

// Counts the warnings given while it lives and, when `strict` is true, turns strict checks on
// for that time. Scopes nest: the previous state and count come back when one is destroyed.
class WarningScope {
public:
    explicit WarningScope(bool strict);
    ~WarningScope();
    WarningScope(const WarningScope&) = delete;
    WarningScope& operator=(const WarningScope&) = delete;

    // The warnings of both kinds printed since this scope began.
    std::size_t Count() const;

private:
    bool previousStrict_;
    std::size_t previousCount_;
};

// While one lives, warnings of both kinds are neither printed nor counted: for work that
// repeats what was already reported (a scheme read again for files in another encoding).
// Scopes nest.
class WarningsMuted {
public:
    WarningsMuted();
    ~WarningsMuted();
    WarningsMuted(const WarningsMuted&) = delete;
    WarningsMuted& operator=(const WarningsMuted&) = delete;

private:
    bool previous_;
};

}  // namespace morvane

#endif  // MORVANE_PLATFORM_WARNINGS_H_
