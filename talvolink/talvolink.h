// The transaction interface of the trading terminal: six functions and two callbacks.
//
// Texts are NUL-terminated 8-bit strings. Every function returns a result code; the
// callbacks run on the library's own threads, concurrently with the caller's threads,
// and never from inside the call that caused them.
#ifndef TALVOLINK_TALVOLINK_H_
#define TALVOLINK_TALVOLINK_H_

#include <stdint.h>

#if defined(_WIN32)
#define TALVOLINK_CALL __stdcall
#if defined(TALVOLINK_BUILDING)
#define TALVOLINK_API __declspec(dllexport)
#else
#define TALVOLINK_API __declspec(dllimport)
#endif
#else
#define TALVOLINK_CALL
#define TALVOLINK_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Result codes.
enum {
    TALVOLINK_SUCCESS = 0,
    TALVOLINK_FAILED = 1,
    TALVOLINK_TERMINAL_NOT_FOUND = 2,
    TALVOLINK_WRONG_SYNTAX = 3,
    TALVOLINK_ALREADY_CONNECTED = 4,
    TALVOLINK_NOT_CONNECTED = 5,
    TALVOLINK_TERMINAL_OFFLINE = 6,      // the terminal is not connected to its server
    TALVOLINK_DLL_NOT_CONNECTED = 7,     // the library is not connected to the terminal
    TALVOLINK_WRONG_PARAMETER = 8,
};

// Transaction reply: result code, extended error code, reply code (3 = executed),
// TRANS_ID, order number (0 when none), reply message, reply descriptor.
typedef void(TALVOLINK_CALL* TALVOLINK_TRANSACTION_REPLY_CALLBACK)(
    int32_t result, int32_t extendedErrorCode, int32_t replyCode, uint32_t transId,
    uint64_t orderNumber, const char* replyMessage, intptr_t replyDescriptor);

// Order event: mode (0 = a new event, other = initial filling), TRANS_ID, order number,
// class code, security code, price, balance, value, sell flag, reserved, status
// (1 = active, 2 = killed, other = filled), order descriptor.
typedef void(TALVOLINK_CALL* TALVOLINK_ORDER_STATUS_CALLBACK)(
    int32_t mode, uint32_t transId, uint64_t orderNumber, const char* classCode,
    const char* securityCode, double price, int32_t balance, double value, int32_t isSell,
    int32_t reserved, int32_t status, intptr_t orderDescriptor);

// Connects to the terminal installed in terminalDirectory. 0 or TALVOLINK_ALREADY_CONNECTED
// means connected; otherwise errorMessage holds the reason.
TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_CONNECT(const char* terminalDirectory,
                                                       int32_t* extendedErrorCode,
                                                       char* errorMessage,
                                                       uint32_t errorMessageSize);

// Registers the transaction reply callback (replacing an earlier one).
TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_SET_TRANSACTIONS_REPLY_CALLBACK(
    TALVOLINK_TRANSACTION_REPLY_CALLBACK callback, int32_t* extendedErrorCode, char* errorMessage,
    uint32_t errorMessageSize);

// Queues a transaction text. 0: accepted, the reply comes later through the reply callback;
// TALVOLINK_TERMINAL_OFFLINE or TALVOLINK_DLL_NOT_CONNECTED: not connected; other: refused,
// errorMessage holds the reason.
TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_SEND_ASYNC_TRANSACTION(const char* transaction,
                                                                      int32_t* extendedErrorCode,
                                                                      char* errorMessage,
                                                                      uint32_t errorMessageSize);

// Adds a security to the order-event subscription.
TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_SUBSCRIBE_ORDERS(const char* classCode,
                                                                const char* securityCode);

// Drops every order-event subscription.
TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_UNSUBSCRIBE_ORDERS(void);

// Starts order events of the subscribed securities: first the initial filling (mode 1) of
// their live orders, then new events (mode 0).
TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_START_ORDERS(TALVOLINK_ORDER_STATUS_CALLBACK callback);

#ifdef __cplusplus
}
#endif

#endif  // TALVOLINK_TALVOLINK_H_
