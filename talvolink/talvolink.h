// The transaction interface of the trading terminal: six functions and two callbacks.
//
// Texts are NUL-terminated 8-bit strings. Every function returns a result code; the
// callbacks run on the library's own threads, concurrently with the caller's threads,
// and never from inside the call that caused them. Every function may be called from any
// thread, also from inside a callback.
//
// Message buffers: a function that takes one writes a NUL-terminated text into it, cut to
// errorMessageSize - 1 characters; it writes nothing when the buffer is NULL or its size is
// 0. The extended error code is always set to 0 (the stand-in has no finer codes); it may be
// NULL.
//
// On 32-bit Windows the functions and the callbacks use __stdcall; the reply callback takes
// 8 and the order callback 15 32-bit stack words.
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

// Result codes of the functions (and the `result` of a transaction reply, which is always
// TALVOLINK_SUCCESS: the reply code says what became of the transaction).
enum {
    TALVOLINK_SUCCESS = 0,
    TALVOLINK_FAILED = 1,              // e.g. talvolink.ini cannot be read or holds an error
    TALVOLINK_TERMINAL_NOT_FOUND = 2,  // the terminal directory does not exist
    TALVOLINK_WRONG_SYNTAX = 3,        // a malformed transaction text, refused at once
    TALVOLINK_ALREADY_CONNECTED = 4,   // CONNECT again with the directory already connected
    TALVOLINK_NOT_CONNECTED = 5,
    TALVOLINK_TERMINAL_OFFLINE = 6,   // the terminal is not connected to its server
    TALVOLINK_DLL_NOT_CONNECTED = 7,  // the library is not connected to the terminal
    TALVOLINK_WRONG_PARAMETER = 8,    // a NULL text or callback where one is required
};

// Reply codes of a transaction reply.
enum {
    TALVOLINK_REPLY_EXECUTED = 3,         // the order was placed, or the kill was done
    TALVOLINK_REPLY_REJECTED = 4,         // the trading system refused the new order
    TALVOLINK_REPLY_ORDER_NOT_FOUND = 5,  // a kill of an order that is not active
};

// Order event modes and statuses.
enum {
    TALVOLINK_ORDER_MODE_NEW = 0,              // an event as it happens
    TALVOLINK_ORDER_MODE_INITIAL_FILLING = 1,  // the live orders reported by START_ORDERS
    TALVOLINK_ORDER_STATUS_FILLED = 0,
    TALVOLINK_ORDER_STATUS_ACTIVE = 1,
    TALVOLINK_ORDER_STATUS_KILLED = 2,
};

// Transaction reply: result code, extended error code, reply code (3 = executed),
// TRANS_ID, order number (0 when none), reply message, reply descriptor (always 0).
// The message is valid only during the call.
typedef void(TALVOLINK_CALL* TALVOLINK_TRANSACTION_REPLY_CALLBACK)(
    int32_t result, int32_t extendedErrorCode, int32_t replyCode, uint32_t transId,
    uint64_t orderNumber, const char* replyMessage, intptr_t replyDescriptor);

// Order event: mode (0 = a new event, other = initial filling), TRANS_ID of the transaction
// that placed the order, order number, class code, security code, price, balance (the
// quantity not yet filled), value (price times quantity), sell flag, reserved (0), status
// (1 = active, 2 = killed, other = filled), order descriptor (always 0). The texts are valid
// only during the call.
typedef void(TALVOLINK_CALL* TALVOLINK_ORDER_STATUS_CALLBACK)(
    int32_t mode, uint32_t transId, uint64_t orderNumber, const char* classCode,
    const char* securityCode, double price, int32_t balance, double value, int32_t isSell,
    int32_t reserved, int32_t status, intptr_t orderDescriptor);

// Connects to the terminal installed in terminalDirectory, configured by the file
// talvolink.ini there (defaults when it is missing). 0: connected; TALVOLINK_ALREADY_CONNECTED:
// already connected to this directory (nothing is read again). Connecting to another directory
// applies its settings from then on and starts counting accepted transactions anew; live
// orders stay. Otherwise errorMessage holds the reason and the connection is unchanged.
TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_CONNECT(const char* terminalDirectory,
                                                       int32_t* extendedErrorCode,
                                                       char* errorMessage,
                                                       uint32_t errorMessageSize);

// Registers the transaction reply callback, replacing an earlier one; NULL stops replies
// being reported. When it returns, the earlier callback is no longer running and is not
// called again (unless it is called from inside a callback, where it cannot wait). Do not
// call it while holding a lock that your callbacks take.
TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_SET_TRANSACTIONS_REPLY_CALLBACK(
    TALVOLINK_TRANSACTION_REPLY_CALLBACK callback, int32_t* extendedErrorCode, char* errorMessage,
    uint32_t errorMessageSize);

// Queues a transaction text. 0: accepted, the reply comes later through the reply callback;
// TALVOLINK_TERMINAL_OFFLINE or TALVOLINK_DLL_NOT_CONNECTED: not connected; other (such as
// TALVOLINK_WRONG_SYNTAX): refused, no reply follows, errorMessage holds the reason.
TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_SEND_ASYNC_TRANSACTION(const char* transaction,
                                                                      int32_t* extendedErrorCode,
                                                                      char* errorMessage,
                                                                      uint32_t errorMessageSize);

// Adds a security to the order-event subscription. Allowed before CONNECT.
TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_SUBSCRIBE_ORDERS(const char* classCode,
                                                                const char* securityCode);

// Drops every order-event subscription.
TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_UNSUBSCRIBE_ORDERS(void);

// Starts order events of the subscribed securities through callback: first the initial
// filling (mode 1) of their live orders, then new events (mode 0). NULL stops order events.
// Like SET_TRANSACTIONS_REPLY_CALLBACK it waits until an earlier callback is no longer
// running. TALVOLINK_DLL_NOT_CONNECTED before the first CONNECT.
TALVOLINK_API int32_t TALVOLINK_CALL
TALVOLINK_START_ORDERS(TALVOLINK_ORDER_STATUS_CALLBACK callback);

#ifdef __cplusplus
}
#endif

#endif  // TALVOLINK_TALVOLINK_H_
