// The program's one door to the trading terminal's transaction library.
//
// Every call into the library goes through the TerminalLink installed here, so the settings,
// the engine and the tracking code can be tested against a fake terminal. The program
// installs the real link (talvolink_terminal_link.h) at start; until then a link that is
// not connected answers every call (result TALVOLINK_DLL_NOT_CONNECTED with a message).
//
// Thread safety: the installed link is called from any thread (window, worker); an
// implementation must allow that. Install the link before the threads that use it start.
#ifndef STRELLIX_TERMINAL_TERMINAL_LINK_H_
#define STRELLIX_TERMINAL_TERMINAL_LINK_H_

#include <cstdint>

#include "talvolink/talvolink.h"

namespace strellix {

// The six functions of the terminal library, one for one. Results, buffers and callbacks
// mean what they mean in talvolink/talvolink.h.
class TerminalLink {
public:
    virtual ~TerminalLink() = default;

    virtual int32_t Connect(const char* terminalDirectory, int32_t* extendedErrorCode,
                            char* errorMessage, uint32_t errorMessageSize) = 0;
    virtual int32_t SetTransactionsReplyCallback(TALVOLINK_TRANSACTION_REPLY_CALLBACK callback,
                                                 int32_t* extendedErrorCode, char* errorMessage,
                                                 uint32_t errorMessageSize) = 0;
    virtual int32_t SendAsyncTransaction(const char* transaction, int32_t* extendedErrorCode,
                                         char* errorMessage, uint32_t errorMessageSize) = 0;
    virtual int32_t SubscribeOrders(const char* classCode, const char* securityCode) = 0;
    virtual int32_t UnsubscribeOrders() = 0;
    virtual int32_t StartOrders(TALVOLINK_ORDER_STATUS_CALLBACK callback) = 0;
};

// The installed link.
TerminalLink& CurrentTerminalLink();

// Installs `link` (nullptr: the not-connected link again). The caller keeps it alive while
// it is installed.
void SetTerminalLink(TerminalLink* link);

}  // namespace strellix

#endif  // STRELLIX_TERMINAL_TERMINAL_LINK_H_
