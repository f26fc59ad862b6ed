// COptional: a value together with a flag that tells whether it was ever set.
//
// Used wherever "not given" must be told apart from "given empty": command-line options,
// scheme attributes, the default and the operand of a condition clause. Reading an unset value
// raises an exception whose text is the whole message (never undefined behaviour).
//
// A COptional is a plain value type: copy it freely; one thread at a time per object.
#ifndef MORVANE_PLATFORM_OPTIONAL_H_
#define MORVANE_PLATFORM_OPTIONAL_H_

#include <stdexcept>
#include <type_traits>
#include <utility>

template <typename T>
class COptional {
public:
    // Unset.
    COptional() = default;
    // Set to `value` (anything T can be made of, e.g. a string literal for a string).
    template <typename U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, COptional>)
        COptional(U&& value)  // NOLINT: implicit on purpose, like std::optional
        : value_(std::forward<U>(value)), isSet_(true) {}

    bool IsSet() const { return isSet_; }
    explicit operator bool() const { return isSet_; }

    // The value. Throws std::runtime_error "COptional::Value() uninitialized value" when unset.
    const T& Value() const {
        if (!isSet_) throw std::runtime_error("COptional::Value() uninitialized value");
        return value_;
    }

    // The value when set, otherwise `fallback`.
    T ValueOr(T fallback) const { return isSet_ ? value_ : std::move(fallback); }

    void Set(T value) {
        value_ = std::move(value);
        isSet_ = true;
    }
    void Reset() {
        value_ = T();
        isSet_ = false;
    }

    friend bool operator==(const COptional& a, const COptional& b) {
        return a.isSet_ == b.isSet_ && (!a.isSet_ || a.value_ == b.value_);
    }

private:
    T value_{};
    bool isSet_ = false;
};

#endif  // MORVANE_PLATFORM_OPTIONAL_H_
