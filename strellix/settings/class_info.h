// One class (trading board) of the instrument table and its securities.
//
// Thread safety: plain values. A table belongs to one TransSender and is used by one thread
// at a time (see trans_sender.h).
#ifndef STRELLIX_SETTINGS_CLASS_INFO_H_
#define STRELLIX_SETTINGS_CLASS_INFO_H_

#include <cstdint>
#include <string>
#include <vector>

namespace strellix {

// One security of a class: its price and quantity bounds.
class SecurityInfo {
public:
    // Reads the security section `section` (class code + "_" + security code) of the file at
    // `path` into this object. Returns true when the security is usable: SCALE given (not -1),
    // MIN_BUY, MAX_BUY, MIN_SELL, MAX_SELL and STEP given, neither price range reversed by
    // more than 0.0000001, STEP above 0, and with QTY_SCALE above 0 also QTY_STEP, MIN_QTY and
    // MAX_QTY (both 0 or more) given. Fields read before a failure keep their new values.
    bool Load(const std::string& path, const std::string& section);

    std::string code;
    double minBuy = 0;
    double maxBuy = 0;
    double minSell = 0;
    double maxSell = 0;
    double step = 0;    // price step
    int32_t scale = 0;  // decimals of a price; below 0 prints six
    int32_t minQty = 0;
    int32_t maxQty = 0;
    int32_t qtyScale = 0;  // 0: whole quantities; above 0: decimals of a quantity
    double qtyStep = 0;    // used when qtyScale is above 0
};

// One class: its securities (never empty in a loaded class), accounts (never empty) and
// client codes (possibly empty).
class ClassInfo {
public:
    // Builds a random NEW_ORDER transaction for this class with the given TRANS_ID into
    // `text` (at most 1023 characters), drawing from the calling thread's generator
    // (strellix/platform/crt_random.h). Requires at least one security and one account.
    // Defined in new_order.cc beside this header.
    void BuildNewOrder(uint32_t transId, std::string& text) const;

    std::string code;
    std::vector<SecurityInfo> securities;
    std::vector<std::string> accounts;
    std::vector<std::string> clientCodes;
};

}  // namespace strellix

#endif  // STRELLIX_SETTINGS_CLASS_INFO_H_
