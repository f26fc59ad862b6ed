// The value of a std::optional that the converter needs set.
//
// Where a value that was never given is read anyway (a later job of the scheme without a file,
// the operand of a condition), the run stops with the converter's long-standing message for
// it, "COptional::Value() uninitialized value", rather than with the library's own text.
#ifndef MORVANE_PLATFORM_OPTIONAL_VALUE_H_
#define MORVANE_PLATFORM_OPTIONAL_VALUE_H_

#include <optional>
#include <stdexcept>

namespace morvane {

// The value of `value`. Throws std::runtime_error "COptional::Value() uninitialized value"
// when it is unset.
template <typename T>
const T& RequiredValue(const std::optional<T>& value) {
    if (!value) throw std::runtime_error("COptional::Value() uninitialized value");
    return *value;
}

}  // namespace morvane

#endif  // MORVANE_PLATFORM_OPTIONAL_VALUE_H_
