// What the program itself reads in the terminal's replies and order events; every other reply
// code and status value is the terminal library's own.
#ifndef STRELLIX_MEASURE_REPLY_MEANINGS_H_
#define STRELLIX_MEASURE_REPLY_MEANINGS_H_

#include <cstdint>

namespace strellix {

// The reply code of an executed transaction: with an order number the order was placed,
// without one the kill was done (not an error).
constexpr int32_t kExecutedReplyCode = 3;

// The word of an order status, as the transaction log and the report write it: 1 "Active",
// 2 "Killed", any other value "Filled".
inline const char* OrderStatusWord(int32_t status) {
    if (status == 1) return "Active";
    if (status == 2) return "Killed";
    return "Filled";
}

}  // namespace strellix

#endif  // STRELLIX_MEASURE_REPLY_MEANINGS_H_
