/*
 * Divides and multiplies decimal texts exactly, by schoolbook arithmetic on vectors of digits.
 * ConvertNumber turns the value and the parsed spec into a fraction of two non-negative integers,
 * takes quotient and remainder, rounds by the remainder and lets Format put the point and sign
 * back. Signs are kept apart from the digits throughout. The helpers depend on vectors without
 * leading zeros, with zero as the empty vector, so each one has to hand back its result in that
 * form.
 */
#include "morvane/actions/number_spec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace morvane {

namespace {

// Reads a text that IsNumber accepted; a text without digits ("", "-", ".", "-.") reads as 0.
double ReadDecimal(std::string_view text) {
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars ignores the process locale, so "." is the separator everywhere.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error != std::errc() || end != last) {
        // No digits at all, or a magnitude beyond the double range.
        if (error == std::errc::result_out_of_range) {
            return (!text.empty() && text[0] == '-') ? -HUGE_VAL : HUGE_VAL;
        }
        return 0.0;
    }
    return value;
}

// A non-negative integer as decimal digits, least significant first, without leading zeros
// (empty for 0).
using Digits = std::vector<std::uint8_t>;

// Expects digits only, without sign or point. "0050" becomes {0, 5}, and "000" becomes the empty
// vector.
Digits ToDigits(std::string_view text) {
    Digits digits;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        digits.push_back(static_cast<std::uint8_t>(*it - '0'));
    }
    while (!digits.empty() && digits.back() == 0) digits.pop_back();
    return digits;
}

// Multiplies by 10^places by putting zeros at the low end: {5} shifted by 2 is {0, 0, 5}, or 500.
// Zero is returned as it is, because a vector of zeros would no longer count as empty.
Digits Shifted(const Digits& digits, int places) {
    if (digits.empty() || places <= 0) return digits;
    Digits shifted(static_cast<std::size_t>(places), 0);
    shifted.insert(shifted.end(), digits.begin(), digits.end());
    return shifted;
}

int Compare(const Digits& a, const Digits& b) {
    // The longer number is the larger one only because neither has leading zeros.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

Digits Sum(const Digits& a, const Digits& b) {
    Digits sum;
    int carry = 0;
    // The carry keeps the loop going past both numbers: 99 + 1 gives {0, 0, 1}.
    for (std::size_t i = 0; i < a.size() || i < b.size() || carry != 0; ++i) {
        const int digit = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
        sum.push_back(static_cast<std::uint8_t>(digit % 10));
        carry = digit / 10;
    }
    return sum;
}

// a - b for a >= b.
Digits Difference(const Digits& a, const Digits& b) {
    Digits difference = a;
    int borrow = 0;
    for (std::size_t i = 0; i < difference.size(); ++i) {
        // A negative digit takes ten from the next place. In 100 - 1 the digits become 9, 9 and 0,
        // and the trim below drops that 0 to leave 99.
        int digit = difference[i] - borrow - (i < b.size() ? b[i] : 0);
        borrow = digit < 0 ? 1 : 0;
        difference[i] = static_cast<std::uint8_t>(digit + 10 * borrow);
    }
    while (!difference.empty() && difference.back() == 0) difference.pop_back();
    return difference;
}

Digits Product(const Digits& a, const Digits& b) {
    if (a.empty() || b.empty()) return {};
    // A product has at most as many digits as both factors together. For 25 * 4 the first row puts
    // 20 in column 0, carried to 0 and 2; the second adds 8 to that 2, and 10 is carried on,
    // giving 100.
    std::vector<std::uint32_t> wide(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) wide[i + j] += a[i] * b[j];
        // Carry row by row, so that no column outgrows its type.
        for (std::size_t k = i; k + 1 < wide.size(); ++k) {
            wide[k + 1] += wide[k] / 10;
            wide[k] %= 10;
        }
    }
    Digits product;
    std::uint32_t carry = 0;
    for (const std::uint32_t column : wide) {
        const std::uint32_t digit = column + carry;
        product.push_back(static_cast<std::uint8_t>(digit % 10));
        carry = digit / 10;
    }
    while (carry != 0) {
        product.push_back(static_cast<std::uint8_t>(carry % 10));
        carry /= 10;
    }
    while (!product.empty() && product.back() == 0) product.pop_back();
    return product;
}

// a / b (b not zero), by long division; the remainder goes to `remainder`.
Digits Quotient(const Digits& a, const Digits& b, Digits& remainder) {
    // A zero divisor would keep the subtraction loop below running forever, so callers must rule
    // it out.
    Digits quotient(a.size(), 0);
    remainder.clear();
    for (std::size_t i = a.size(); i-- > 0;) {
        // Inserting at the low end multiplies the remainder by ten and brings down the next digit.
        // For 75 / 6: 7 gives digit 1 and leaves 1, then 15 gives digit 2 and leaves 3, so the
        // quotient is 12.
        remainder.insert(remainder.begin(), a[i]);
        while (!remainder.empty() && remainder.back() == 0) remainder.pop_back();
        std::uint8_t digit = 0;
        // The remainder was below b before the new digit came down, so at most nine subtractions
        // follow and the count stays a single digit.
        while (Compare(remainder, b) >= 0) {
            remainder = Difference(remainder, b);
            ++digit;
        }
        quotient[i] = digit;
    }
    while (!quotient.empty() && quotient.back() == 0) quotient.pop_back();
    return quotient;
}

// The digits with `decimals` of them after a ".", and a "-" before a negative number.
std::string Format(const Digits& digits, int decimals, bool negative) {
    std::string text;
    // At least one digit stands before the point: {5} with two decimals is padded to three places
    // and prints as "0.05", and an empty vector without decimals prints as "0".
    const std::size_t width = std::max(digits.size(), static_cast<std::size_t>(decimals) + 1);
    for (std::size_t i = width; i-- > 0;) {
        text += static_cast<char>('0' + (i < digits.size() ? digits[i] : 0));
        if (i == static_cast<std::size_t>(decimals) && decimals > 0) text += '.';
    }
    if (negative && !digits.empty()) text.insert(text.begin(), '-');
    return text;
}

// A text that IsNumber accepted, exactly.
struct Exact {
    Digits digits;
    // The number is digits / 10^scale.
    int scale = 0;
    bool negative = false;
};

// "-0.50" becomes negative, digits {0, 5} and scale 2, that is 50 / 100. The sign goes first, so
// the position of the point fits both the view and its copy.
Exact ExactOf(std::string_view text) {
    Exact exact;
    if (!text.empty() && text[0] == '-') {
        exact.negative = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    std::string digits(text);
    if (point != std::string_view::npos) {
        digits.erase(point, 1);
        exact.scale = static_cast<int>(text.size() - point - 1);
    }
    exact.digits = ToDigits(digits);
    return exact;
}

}  // namespace

bool IsNumber(std::string_view text) {
    bool point = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') continue;
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c == '-' && i == 0) continue;
        return false;
    }
    return true;
}

NumberSpec ParseNumberSpec(std::string_view text) {
    NumberSpec spec;
    if (!IsNumber(text)) return spec;
    const Exact exact = ExactOf(text);
    for (auto it = exact.digits.rbegin(); it != exact.digits.rend(); ++it) {
        spec.digits += static_cast<char>('0' + *it);
    }
    spec.scale = exact.scale;
    spec.negative = exact.negative;
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) {
        spec.kind = NumberSpec::Kind::kInteger;
        // The field defaults to 1, which would be wrong for a text without digits.
        spec.integer = 0;
        const char* first = text.data();
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(first, last, spec.integer);
        // Returns a fresh spec, because digits, scale and kind are already filled in here.
        if (error == std::errc::result_out_of_range) return NumberSpec();
        if (error != std::errc() || end != last) spec.integer = 0;  // "" or "-"
        return spec;
    }
    spec.kind = NumberSpec::Kind::kReal;
    spec.real = ReadDecimal(text);
    // Trailing zeros count, so "1000.00" asks for two decimals, and "2." is real but asks for
    // none.
    spec.decimals = static_cast<int>(text.size() - point - 1);
    return spec;
}

NumberResult ConvertNumber(std::string_view value, const NumberSpec& spec,
                           NumberOperation operation) {
    // Starts out with the old text, so the early returns below hand the value back as it came.
    NumberResult result{NumberResult::Status::kUnchanged, std::string(value)};
    if (spec.kind == NumberSpec::Kind::kInvalid || !IsNumber(value)) return result;
    const bool divide = operation == NumberOperation::kDivide;
    // No digits means zero however it was written: "0", "0.00" or "-". A value that is not a
    // number has already returned as kUnchanged, even with a zero divider.
    if (divide && spec.digits.empty()) {
        result.status = NumberResult::Status::kDivisionByZero;
        return result;
    }
    const Exact x = ExactOf(value);
    if (x.digits.size() > kMaxDigits || spec.digits.size() > kMaxDigits) {
        result.status = NumberResult::Status::kOutOfRange;
        return result;
    }
    const int decimals = spec.kind == NumberSpec::Kind::kReal ? spec.decimals : 0;
    // q * 10^decimals as the fraction numerator / denominator, both positive.
    Digits numerator;
    Digits denominator;
    if (divide) {
        // (X / 10^sx) / (F / 10^sf) * 10^d = X * 10^(sf + d) / (F * 10^sx)
        numerator = Shifted(x.digits, spec.scale + decimals);
        // For 1 / 0.3 with one decimal the numerator is 1 * 10^2 and the denominator 3; 100 / 3 is
        // 33, printed as "3.3".
        denominator = Shifted(ToDigits(spec.digits), x.scale);
    } else {
        // X * F / 10^(sx + sf) * 10^d
        numerator = Product(x.digits, ToDigits(spec.digits));
        // For 12.345 * 1.00 the numerator is 12345 * 100 and the exponent 3 + 2 - 2 = 3; 1234500 /
        // 1000 is 1234 with 500 left, exactly half, so the result is 12.35.
        const int exponent = x.scale + spec.scale - decimals;
        if (exponent >= 0) {
            denominator = Shifted(Digits{1}, exponent);
        } else {
            numerator = Shifted(numerator, -exponent);
            denominator = Digits{1};
        }
    }
    const bool negative = (x.negative != spec.negative) && !numerator.empty();
    Digits remainder;
    Digits quotient = Quotient(numerator, denominator, remainder);
    // Halves go up, towards the larger number: away from zero for a positive result, towards
    // it for a negative one.
    const int half = Compare(Product(remainder, Digits{2}), denominator);
    // The quotient is a magnitude, so adding 1 moves a negative result down. That is why -2.5
    // keeps its 2 and gives -2, while -2.6 goes to -3.
    if (half > 0 || (half == 0 && !negative)) quotient = Sum(quotient, Digits{1});
    result.text = Format(quotient, decimals, negative);
    result.status = NumberResult::Status::kChanged;
    return result;
}

}  // namespace morvane
