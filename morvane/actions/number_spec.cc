#include "morvane/actions/number_spec.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

// 2^53: every integer up to this magnitude has an exact double.
constexpr double kLargestExactInteger = 9007199254740992.0;

// Reads a text that IsNumber accepted; a text without digits ("", "-", ".", "-.") reads as 0.
double ReadDecimal(std::string_view text) {
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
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

std::string FormatFixed(double value, int decimals) {
    // The integer part of a double has at most 309 digits.
    std::vector<char> buffer(static_cast<std::size_t>(decimals) + 330);
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc()) return std::string();
    return std::string(buffer.data(), end);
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
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) {
        spec.kind = NumberSpec::Kind::kInteger;
        spec.integer = 0;
        const char* first = text.data();
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(first, last, spec.integer);
        if (error == std::errc::result_out_of_range) return NumberSpec();
        if (error != std::errc() || end != last) spec.integer = 0;  // "" or "-"
        return spec;
    }
    spec.kind = NumberSpec::Kind::kReal;
    spec.real = ReadDecimal(text);
    spec.decimals = static_cast<int>(text.size() - point - 1);
    return spec;
}

NumberResult ConvertNumber(std::string_view value, const NumberSpec& spec,
                           NumberOperation operation) {
    NumberResult result{NumberResult::Status::kUnchanged, std::string(value)};
    if (spec.kind == NumberSpec::Kind::kInvalid || !IsNumber(value)) return result;

    const double x = ReadDecimal(value);
    const bool divide = operation == NumberOperation::kDivide;
    if (spec.kind == NumberSpec::Kind::kInteger) {
        if (divide && spec.integer == 0) {
            result.status = NumberResult::Status::kDivisionByZero;
            return result;
        }
        const auto factor = static_cast<double>(spec.integer);
        const double q = divide ? x / factor : x * factor;
        const double rounded = std::floor(q + 0.5 + 0.00000001);
        if (!(std::fabs(rounded) <= kLargestExactInteger)) {  // also catches NaN
            result.status = NumberResult::Status::kOutOfRange;
            return result;
        }
        result.text = std::to_string(static_cast<std::int64_t>(rounded));
        result.status = NumberResult::Status::kChanged;
        return result;
    }

    if (divide && spec.real == 0.0) {
        result.status = NumberResult::Status::kDivisionByZero;
        return result;
    }
    const double q = divide ? x / spec.real : x * spec.real;
    if (!std::isfinite(q)) {
        result.status = NumberResult::Status::kOutOfRange;
        return result;
    }
    result.text = FormatFixed(q, spec.decimals);
    result.status = NumberResult::Status::kChanged;
    return result;
}
