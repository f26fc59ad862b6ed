#include "talvolink/transaction_text.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace talvolink {
namespace {

// The keys the terminal acts on, in the order of the `values` array below.
enum Key {
    kTransId,
    kAction,
    kClassCode,
    kSecCode,
    kOperation,
    kPrice,
    kQuantity,
    kOrderKey,
    kKeyCount
};
constexpr std::string_view kKeyNames[kKeyCount] = {"TRANS_ID",  "ACTION", "CLASSCODE", "SECCODE",
                                                   "OPERATION", "PRICE",  "QUANTITY",  "ORDER_KEY"};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
    }
    return true;
}

// The Key named by `key` (any case); kKeyCount for any other key. Only the names of the
// key's length are compared: most pairs of a text are keys the terminal skips.
int KeyOf(std::string_view key) {
    static constexpr Key kByLength[][3] = {
        /*5*/ {kPrice, kKeyCount, kKeyCount},
        /*6*/ {kAction, kKeyCount, kKeyCount},
        /*7*/ {kSecCode, kKeyCount, kKeyCount},
        /*8*/ {kTransId, kQuantity, kKeyCount},
        /*9*/ {kClassCode, kOperation, kOrderKey},
    };
    if (key.size() < 5 || key.size() > 9) return kKeyCount;
    for (const Key k : kByLength[key.size() - 5]) {
        if (k != kKeyCount && EqualsIgnoringCase(key, kKeyNames[k])) return k;
    }
    return kKeyCount;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The offending part of a text, quoted and cut so that a message stays one short line.
std::string Quote(std::string_view s) {
    constexpr std::size_t kShown = 40;
    std::string quoted = "'";
    quoted.append(s.substr(0, kShown));
    if (s.size() > kShown) quoted.append("...");
    quoted.append("'");
    return quoted;
}

template <typename Unsigned>
bool ParseWhole(std::string_view s, Unsigned& value) {
    if (s.empty() || s.front() < '0' || s.front() > '9') return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

// A plain decimal number: optional '-' (when allowed), digits, optionally '.' and digits.
// Exponents, "inf", "nan" and a decimal comma are not numbers here.
bool ParseDecimal(std::string_view s, bool allowMinus, double& value) {
    std::size_t i = 0;
    if (allowMinus && i < s.size() && s[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0 || i != s.size()) return false;
    // Every text the program sends takes this path: with the digits as a whole number below
    // 2^53 and at most 22 of them after the point, both it and the power of ten are exact
    // doubles, and one division rounds correctly, giving the very value from_chars gives.
    std::uint64_t whole = 0;
    int fraction = -1;  // digits after the point, once it is seen
    bool exact = digits <= 15;
    for (std::size_t j = s[0] == '-' ? 1 : 0; exact && j < s.size(); ++j) {
        if (s[j] == '.') {
            fraction = 0;
            continue;
        }
        whole = whole * 10 + static_cast<std::uint64_t>(s[j] - '0');
        if (fraction >= 0) ++fraction;
    }
    if (exact && fraction <= 22) {
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const double magnitude = static_cast<double>(whole) / kPowers[fraction < 0 ? 0 : fraction];
        value = s[0] == '-' ? -magnitude : magnitude;
        return true;
    }
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

bool Fail(std::string& error, std::string reason) {
    error.assign("Wrong transaction: ").append(reason);
    return false;
}

}  // namespace

bool ParseTransaction(std::string_view text, Transaction& out, std::string& error) {
    std::string_view values[kKeyCount];
    bool given[kKeyCount] = {};

    while (!text.empty()) {
        const std::size_t semicolon = text.find(';');
        const std::string_view pair = Trim(text.substr(0, semicolon));
        text =
            semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
        if (pair.empty()) continue;
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) return Fail(error, Quote(pair) + " is not KEY=VALUE");
        const std::string_view key = Trim(pair.substr(0, equals));
        if (key.empty()) return Fail(error, Quote(pair) + " has no key");
        const int k = KeyOf(key);
        if (k == kKeyCount) continue;  // a key the terminal does not use
        if (given[k]) return Fail(error, std::string(kKeyNames[k]) + " is given twice");
        given[k] = true;
        values[k] = Trim(pair.substr(equals + 1));
    }

    auto missing = [&](Key k) { return Fail(error, std::string(kKeyNames[k]) + " is missing"); };
    if (values[kTransId].empty()) return missing(kTransId);
    if (!ParseWhole(values[kTransId], out.transId)) {
        return Fail(error, std::string("TRANS_ID ")
                               .append(Quote(values[kTransId]))
                               .append(" is not a whole number from 0 to 4294967295"));
    }
    if (values[kAction].empty()) return missing(kAction);
    if (EqualsIgnoringCase(values[kAction], "NEW_ORDER")) {
        out.action = Action::kNewOrder;
    } else if (EqualsIgnoringCase(values[kAction], "KILL_ORDER")) {
        out.action = Action::kKillOrder;
    } else {
        return Fail(error, std::string("unknown ACTION ").append(Quote(values[kAction])));
    }
    if (values[kClassCode].empty()) return missing(kClassCode);
    out.classCode.assign(values[kClassCode]);

    if (out.action == Action::kKillOrder) {
        if (values[kOrderKey].empty()) return missing(kOrderKey);
        if (!ParseWhole(values[kOrderKey], out.orderKey)) {
            return Fail(error, std::string("ORDER_KEY ")
                                   .append(Quote(values[kOrderKey]))
                                   .append(" is not an order number"));
        }
        out.securityCode.clear();
        return true;
    }

    if (values[kSecCode].empty()) return missing(kSecCode);
    out.securityCode.assign(values[kSecCode]);
    if (values[kOperation].empty()) return missing(kOperation);
    if (EqualsIgnoringCase(values[kOperation], "S")) {
        out.isSell = true;
    } else if (EqualsIgnoringCase(values[kOperation], "B")) {
        out.isSell = false;
    } else {
        return Fail(error, std::string("OPERATION ")
                               .append(Quote(values[kOperation]))
                               .append(" is neither B nor S"));
    }
    if (values[kPrice].empty()) return missing(kPrice);
    if (!ParseDecimal(values[kPrice], true, out.price)) {
        return Fail(error,
                    std::string("PRICE ").append(Quote(values[kPrice])).append(" is not a number"));
    }
    if (values[kQuantity].empty()) return missing(kQuantity);
    if (!ParseDecimal(values[kQuantity], false, out.quantity)) {
        return Fail(
            error,
            std::string("QUANTITY ").append(Quote(values[kQuantity])).append(" is not a number"));
    }
    return true;
}

}  // namespace talvolink
