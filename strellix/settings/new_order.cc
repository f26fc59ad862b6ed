// The new-order generator: ClassInfo::BuildNewOrder (declared in class_info.h).
//
// The text is the one the C formats "%lu", "%s", "%.ld" and "%.*lf" give, written here piece
// by piece: formatting through snprintf cost most of the generator's time. A price or
// quantity whose decimal rounding is not plainly decided by double arithmetic (halfway
// cases, negative values, very large values or precisions) still goes through snprintf.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "strellix/platform/crt_random.h"
#include "strellix/settings/class_info.h"

namespace strellix {

namespace {

// The account that always trades without a client code.
const char kOwnAccount[] = "S01-00000F00";
// The class whose orders without a client code go to kOwnAccount.
const char kOwnAccountClass[] = "EQBR";

// The longest transaction text; longer texts are cut.
constexpr size_t kMaxText = 1023;
// The longest price or quantity text; longer ones are cut.
constexpr size_t kMaxNumber = 63;

// Number of steps of `step` in `span`, rounded to the nearest. The draw modulo (steps + 1)
// picks a point of the grid; the count is held to what a 32-bit remainder can take, and a
// span that is not a number or slightly negative (the loader accepts -0.0000001) gives 0.
// Draws stop at 32767, so holding a larger count changes no result.
int32_t GridSteps(double span, double step) {
    double steps = std::floor(span / step + 0.5);
    if (!(steps >= 0)) return 0;
    if (steps > INT32_MAX - 1) return INT32_MAX - 1;
    return static_cast<int32_t>(steps);
}

int32_t Draw() { return strellix::platform::Rand(); }

// Writes the decimal digits of `value` so that they end just before `end`; returns where
// they start.
char* DigitsBefore(char* end, uint64_t value) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

// What "%.*f" prints for `value` with `precision` (below 0: six decimals), cut at kMaxNumber
// characters, into `out` (kMaxNumber + 1 bytes). Returns the length.
size_t FormatFixed(double value, int precision, char* out) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    // Below 2^40 the product value * 10^decimals is off the exact one by at most 2^-13, so
    // when it lies within 0.5 - 2^-12 of a whole number that number is the correctly rounded
    // result, as the C library prints it. Zero and positive values only: the sign of a zero
    // and of a value that rounds to zero is the library's business.
    constexpr double kLimit = 1099511627776.0;  // 2^40
    constexpr double kMargin = 0.5 - 1.0 / 4096;
    const int decimals = precision < 0 ? 6 : precision;
    if (decimals < static_cast<int>(std::size(kPowers)) && value >= 0 && !std::signbit(value)) {
        const double scaled = value * kPowers[decimals];
        if (scaled < kLimit) {
            const double nearest = std::floor(scaled + 0.5);
            if (std::fabs(scaled - nearest) <= kMargin) {
                char digits[24];
                char* const end = digits + sizeof digits;
                char* first = DigitsBefore(end, static_cast<uint64_t>(nearest));
                // At least one digit before the point.
                while (end - first < decimals + 1) *--first = '0';
                const size_t whole = static_cast<size_t>(end - first - decimals);
                std::memcpy(out, first, whole);
                if (decimals == 0) return whole;
                out[whole] = '.';
                std::memcpy(out + whole + 1, first + whole, static_cast<size_t>(decimals));
                return whole + 1 + static_cast<size_t>(decimals);
            }
        }
    }
    const int length = std::snprintf(out, kMaxNumber + 1, "%.*f", precision, value);
    if (length < 0) return 0;
    return static_cast<size_t>(length) > kMaxNumber ? kMaxNumber : static_cast<size_t>(length);
}

// What "%.ld" prints: the number without leading zeros, nothing at all for 0.
size_t FormatWhole(long value, char* out) {
    if (value == 0) return 0;
    char digits[24];
    char* const end = digits + sizeof digits;
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char* first = DigitsBefore(end, magnitude);
    if (value < 0) *--first = '-';
    const size_t length = static_cast<size_t>(end - first);
    std::memcpy(out, first, length);
    return length;
}

// The text being built: keeps the first kMaxText characters of what is written.
class TextWriter {
public:
    void Put(const char* text, size_t length) {
        const size_t room = kMaxText - length_;
        if (length > room) length = room;
        std::memcpy(buffer_ + length_, text, length);
        length_ += length;
    }
    template <size_t N>
    void PutLiteral(const char (&text)[N]) {
        Put(text, N - 1);
    }
    // Up to the first NUL, as "%s" prints it.
    void PutString(const char* text) { Put(text, std::strlen(text)); }
    void PutUnsigned(uint32_t value) {
        char digits[16];
        char* const end = digits + sizeof digits;
        const char* first = DigitsBefore(end, value);
        Put(first, static_cast<size_t>(end - first));
    }
    void CopyTo(std::string& text) const { text.assign(buffer_, length_); }

private:
    char buffer_[kMaxText];
    size_t length_ = 0;
};

}  // namespace

void ClassInfo::BuildNewOrder(uint32_t transId, std::string& text) const {
    // The draws happen in this exact order, so a seed always gives the same transactions.
    const SecurityInfo& security = securities[Draw() % static_cast<int32_t>(securities.size())];
    const char* account = accounts[Draw() % static_cast<int32_t>(accounts.size())].c_str();
    const char* clientCode = "";
    if (!clientCodes.empty()) {
        clientCode = clientCodes[Draw() % static_cast<int32_t>(clientCodes.size())].c_str();
    }
    if (*clientCode == '\0' && code == kOwnAccountClass) account = kOwnAccount;
    if (std::strcmp(account, kOwnAccount) == 0) clientCode = "";

    const bool sell = Draw() % 2 == 0;

    char quantity[kMaxNumber + 1];
    size_t quantityLength;
    if (security.qtyScale == 0) {
        // The loader never stores an empty range; should one come anyway, the quantity is
        // the minimum rather than a division by zero.
        int64_t range = static_cast<int64_t>(security.maxQty) - security.minQty + 1;
        if (range < 1) range = 1;
        long value = static_cast<long>(security.minQty + Draw() % range);
        quantityLength = FormatWhole(value, quantity);
    } else {
        int32_t steps =
            GridSteps(static_cast<double>(security.maxQty) - security.minQty, security.qtyStep);
        int32_t k = Draw() % (steps + 1);
        double value = security.minQty + k * security.qtyStep;
        quantityLength = FormatFixed(value, static_cast<int>(security.qtyScale), quantity);
    }

    const double minPrice = sell ? security.minSell : security.minBuy;
    const double maxPrice = sell ? security.maxSell : security.maxBuy;
    int32_t steps = GridSteps(maxPrice - minPrice, security.step);
    int32_t k = Draw() % (steps + 1);
    char price[kMaxNumber + 1];
    const size_t priceLength =
        FormatFixed(minPrice + k * security.step, static_cast<int>(security.scale), price);

    // TRANS_ID is unsigned: printed as such, so identifiers from 2^31 on stay positive.
    TextWriter out;
    out.PutLiteral("TRANS_ID=");
    out.PutUnsigned(transId);
    out.PutLiteral("; ACTION=NEW_ORDER; CLASSCODE=");
    out.PutString(code.c_str());
    out.PutLiteral("; SECCODE=");
    out.PutString(security.code.c_str());
    out.PutLiteral(sell ? "; OPERATION=S; PRICE=" : "; OPERATION=B; PRICE=");
    out.Put(price, priceLength);
    out.PutLiteral("; ACCOUNT=");
    out.PutString(account);
    out.PutLiteral("; QUANTITY=");
    out.Put(quantity, quantityLength);
    out.PutLiteral("; CLIENT_CODE=");
    out.PutString(clientCode);
    out.PutLiteral("; COMMENT=");
    out.PutUnsigned(transId);
    out.CopyTo(text);
}

}  // namespace strellix
