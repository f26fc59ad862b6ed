// The number rules of the divide and multiply actions.
//
// Values are decimal texts with "." as the decimal separator, read and printed the same way
// whatever locale the process uses. A divider or multiplier without "." is an integer: the
// result is rounded to a whole number (halves upward). One with "." is real: the result is
// printed with as many digits after the point as the divider or multiplier has. The
// arithmetic is exact decimal arithmetic, so every digit of a value counts (a 17-digit integer
// multiplied by 1 stays itself) and a result exactly halfway is rounded up, towards the larger
// number, in both cases (12.345 to two decimals gives 12.35, -2.5 to none gives -2).
//
// All functions are pure and reentrant.
#ifndef MORVANE_ACTIONS_NUMBER_SPEC_H_
#define MORVANE_ACTIONS_NUMBER_SPEC_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// The parsed form of a divider or multiplier text.
struct NumberSpec {
    enum class Kind { kInvalid, kInteger, kReal };
    Kind kind = Kind::kInvalid;
    std::int64_t integer = 1;  // for kInteger
    double real = 1.0;         // for kReal
    int decimals = 0;          // for kReal: digits wanted after the decimal point
    // The number exactly: its digits without the point (no leading zeros; empty for 0), how
    // many of them stand after the point, and its sign.
    std::string digits;
    int scale = 0;
    bool negative = false;

    friend bool operator==(const NumberSpec&, const NumberSpec&) = default;
};

// True for the empty text and for texts made only of digits, with at most one "." anywhere
// and a "-" only as the first character: "-", ".", "5.", ".5", "-0.5" are numbers; " 5",
// "+5", "1e3", "1,5", "1.2.3" are not.
bool IsNumber(std::string_view text);

// Parses a divider or multiplier. kInvalid when IsNumber is false, and also for an integer
// outside the 64-bit range; a lone "-" reads as 0.
NumberSpec ParseNumberSpec(std::string_view text);

enum class NumberOperation { kDivide, kMultiply };

// The outcome of converting one value.
struct NumberResult {
    enum class Status {
        kChanged,         // `text` is the new value
        kUnchanged,       // the value or the number text is not a number: the value stays as it is
        kDivisionByZero,  // the divider is zero: the value stays as it is
        kOutOfRange,      // the result has no exact decimal form here: the value stays as it is
    };
    Status status = Status::kUnchanged;
    std::string text;  // the new value when kChanged, otherwise the old one
};

// Divides or multiplies the value `value` (the empty text, "-" and "." read as 0), exactly.
//  - Integer spec: q = value / integer (or value * integer), the result floor(q + 1/2)
//    printed in decimal.
//  - Real spec: q = value / real (or value * real) printed with exactly `decimals` digits after
//    a "." (no point for 0 decimals), floor(q * 10^decimals + 1/2) in those digits.
//  A result of zero has no "-". A value or number text of more than kMaxDigits digits is
//  kOutOfRange (the work grows with the square of the digits).
//  - Dividing by a zero integer or real is kDivisionByZero.
inline constexpr std::size_t kMaxDigits = 4000;
NumberResult ConvertNumber(std::string_view value, const NumberSpec& spec,
                           NumberOperation operation);

}  // namespace morvane

#endif  // MORVANE_ACTIONS_NUMBER_SPEC_H_
