// Reading a transaction text ("TRANS_ID=1; ACTION=NEW_ORDER; CLASSCODE=...; ...") into the
// few fields the simulated terminal acts on.
#ifndef TALVOLINK_TRANSACTION_TEXT_H_
#define TALVOLINK_TRANSACTION_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace talvolink {

enum class Action : std::uint8_t { kNewOrder, kKillOrder };

// One transaction, reduced to what the terminal needs to process it.
struct Transaction {
    std::uint32_t transId = 0;
    Action action = Action::kNewOrder;
    std::string classCode;
    std::string securityCode;    // new orders only
    bool isSell = false;         // new orders only
    double price = 0;            // new orders only
    double quantity = 0;         // new orders only
    std::uint64_t orderKey = 0;  // kills only
};

// Parses a text of KEY=VALUE pairs separated by ';'. Spaces around keys and values are
// ignored, keys and the words NEW_ORDER, KILL_ORDER, B and S are case-insensitive, empty
// pairs are allowed and keys the terminal does not use (ACCOUNT, COMMENT, ...) are skipped.
//
// Required: TRANS_ID (0..4294967295), ACTION (NEW_ORDER or KILL_ORDER) and CLASSCODE; for
// a new order also SECCODE, OPERATION (B or S), PRICE (a decimal number, a leading '-'
// allowed) and QUANTITY (a decimal number); for a kill ORDER_KEY (0..2^64-1). A key given
// with an empty value counts as missing, and no key may be given twice.
//
// Returns false on a malformed text and puts the reason into `error` (English, one line,
// quoting at most 40 characters of the offending part). Any thread may call it.
bool ParseTransaction(std::string_view text, Transaction& out, std::string& error);

}  // namespace talvolink

#endif  // TALVOLINK_TRANSACTION_TEXT_H_
