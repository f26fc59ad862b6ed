// The program's one door to the trading terminal's transaction library.
//
// Every call into the library goes through a TerminalLink, which the front end hands to what
// needs it (the real one of talvolink_terminal_link.h in the programs), so the settings, the
// engine and the tracking code can be tested against a fake terminal. Nothing here depends
// on the library: the result codes and the callback types are the program's own, and the
// real link hands them to the library and back.
//
// Thread safety: a link is called from any thread (window, worker); an implementation must
// allow that.
#ifndef STRELLIX_TERMINAL_TERMINAL_LINK_H_
#define STRELLIX_TERMINAL_TERMINAL_LINK_H_

#include <cstdint>

namespace strellix {

// Result codes of the link's functions. They are the library's numbers, which the program's
// messages and logs show; a code not listed here comes through unchanged.
namespace terminal_result {
inline constexpr int32_t kSuccess = 0;
inline constexpr int32_t kFailed = 1;
inline constexpr int32_t kTerminalNotFound = 2;  // the terminal directory does not exist
inline constexpr int32_t kWrongSyntax = 3;       // a malformed transaction, refused at once
inline constexpr int32_t kAlreadyConnected = 4;  // Connect again to the same directory
inline constexpr int32_t kNotConnected = 5;
inline constexpr int32_t kTerminalOffline = 6;      // the terminal is not connected to its server
inline constexpr int32_t kLibraryNotConnected = 7;  // the library is not connected to the terminal
inline constexpr int32_t kWrongParameter = 8;       // a null text or callback where one is required
}  // namespace terminal_result

// A transaction reply, with the context the callback was installed with: result code,
// extended error code, reply code (3 = executed), TRANS_ID, order number (0 when none), reply
// message (valid only during the call), reply descriptor. Called on the library's threads.
using TransactionReplyCallback = void (*)(void* context, int32_t result, int32_t extendedErrorCode,
                                          int32_t replyCode, uint32_t transId, uint64_t orderNumber,
                                          const char* replyMessage, intptr_t replyDescriptor);

// An order event, with the context the callback was installed with: mode (0 = a new event,
// other = initial filling), TRANS_ID, order number, class code, security code, price,
// balance, value, sell flag, reserved, status (1 = active, 2 = killed, other = filled), order
// descriptor. The texts are valid only during the call. Called on the library's threads.
using OrderStatusCallback = void (*)(void* context, int32_t mode, uint32_t transId,
                                     uint64_t orderNumber, const char* classCode,
                                     const char* securityCode, double price, int32_t balance,
                                     double value, int32_t isSell, int32_t reserved, int32_t status,
                                     intptr_t orderDescriptor);

// The six functions of the terminal library, one for one. Messages are NUL-terminated and cut
// to errorMessageSize - 1 characters; a null callback stops the replies or the order events.
// Each callback is installed with a context, which every call of it receives (the library
// itself has none): install a callback with another context only after the previous one was
// removed.
class TerminalLink {
public:
    virtual ~TerminalLink() = default;

    virtual int32_t Connect(const char* terminalDirectory, int32_t* extendedErrorCode,
                            char* errorMessage, uint32_t errorMessageSize) = 0;
    virtual int32_t SetTransactionsReplyCallback(TransactionReplyCallback callback, void* context,
                                                 int32_t* extendedErrorCode, char* errorMessage,
                                                 uint32_t errorMessageSize) = 0;
    virtual int32_t SendAsyncTransaction(const char* transaction, int32_t* extendedErrorCode,
                                         char* errorMessage, uint32_t errorMessageSize) = 0;
    virtual int32_t SubscribeOrders(const char* classCode, const char* securityCode) = 0;
    virtual int32_t UnsubscribeOrders() = 0;
    virtual int32_t StartOrders(OrderStatusCallback callback, void* context) = 0;
};

}  // namespace strellix

#endif  // STRELLIX_TERMINAL_TERMINAL_LINK_H_
