// The new-order generator: CClassInfo::BuildNewOrder (declared in
// strellix/settings/class_info.h).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "strellix/platform/crt_random.h"
#include "strellix/settings/class_info.h"

namespace {

// The account that always trades without a client code.
const char kOwnAccount[] = "S01-00000F00";
// The class whose orders without a client code go to kOwnAccount.
const char kOwnAccountClass[] = "EQBR";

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

}  // namespace

void CClassInfo::BuildNewOrder(uint32_t transId, std::string& text) const {
    // The draws happen in this exact order, so a seed always gives the same transactions.
    const CSecurityInfo& security = securities[Draw() % static_cast<int32_t>(securities.size())];
    const char* account = accounts[Draw() % static_cast<int32_t>(accounts.size())].c_str();
    const char* clientCode = "";
    if (!clientCodes.empty()) {
        clientCode = clientCodes[Draw() % static_cast<int32_t>(clientCodes.size())].c_str();
    }
    if (*clientCode == '\0' && code == kOwnAccountClass) account = kOwnAccount;
    if (std::strcmp(account, kOwnAccount) == 0) clientCode = "";

    const bool sell = Draw() % 2 == 0;

    char quantity[64];
    if (security.qtyScale == 0) {
        // The loader never stores an empty range; should one come anyway, the quantity is
        // the minimum rather than a division by zero.
        int64_t range = static_cast<int64_t>(security.maxQty) - security.minQty + 1;
        if (range < 1) range = 1;
        long value = static_cast<long>(security.minQty + Draw() % range);
        std::snprintf(quantity, sizeof quantity, "%.ld", value);
    } else {
        int32_t steps =
            GridSteps(static_cast<double>(security.maxQty) - security.minQty, security.qtyStep);
        int32_t k = Draw() % (steps + 1);
        double value = security.minQty + k * security.qtyStep;
        std::snprintf(quantity, sizeof quantity, "%.*lf", static_cast<int>(security.qtyScale),
                      value);
    }

    const double minPrice = sell ? security.minSell : security.minBuy;
    const double maxPrice = sell ? security.maxSell : security.maxBuy;
    int32_t steps = GridSteps(maxPrice - minPrice, security.step);
    int32_t k = Draw() % (steps + 1);
    char price[64];
    std::snprintf(price, sizeof price, "%.*lf", static_cast<int>(security.scale),
                  minPrice + k * security.step);

    // TRANS_ID is unsigned: printed as such, so identifiers from 2^31 on stay positive.
    char buffer[1024];
    int length = std::snprintf(
        buffer, sizeof buffer,
        "TRANS_ID=%lu; ACTION=NEW_ORDER; CLASSCODE=%s; SECCODE=%s; OPERATION=%s; PRICE=%s; "
        "ACCOUNT=%s; QUANTITY=%s; CLIENT_CODE=%s; COMMENT=%lu",
        static_cast<unsigned long>(transId), code.c_str(), security.code.c_str(), sell ? "S" : "B",
        price, account, quantity, clientCode, static_cast<unsigned long>(transId));
    if (length < 0) length = 0;
    if (length > static_cast<int>(sizeof buffer) - 1) length = sizeof buffer - 1;
    text.assign(buffer, static_cast<size_t>(length));
}
