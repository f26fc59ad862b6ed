#include "strellix/terminal/talvolink_terminal_link.h"

#include "strellix/terminal/terminal_link.h"
#include "talvolink/talvolink.h"

namespace strellix {

namespace {

class RealLink : public TerminalLink {
public:
    int32_t Connect(const char* terminalDirectory, int32_t* extendedErrorCode, char* errorMessage,
                    uint32_t errorMessageSize) override {
        return TALVOLINK_CONNECT(terminalDirectory, extendedErrorCode, errorMessage,
                                 errorMessageSize);
    }
    int32_t SetTransactionsReplyCallback(TALVOLINK_TRANSACTION_REPLY_CALLBACK callback,
                                         int32_t* extendedErrorCode, char* errorMessage,
                                         uint32_t errorMessageSize) override {
        return TALVOLINK_SET_TRANSACTIONS_REPLY_CALLBACK(callback, extendedErrorCode, errorMessage,
                                                         errorMessageSize);
    }
    int32_t SendAsyncTransaction(const char* transaction, int32_t* extendedErrorCode,
                                 char* errorMessage, uint32_t errorMessageSize) override {
        return TALVOLINK_SEND_ASYNC_TRANSACTION(transaction, extendedErrorCode, errorMessage,
                                                errorMessageSize);
    }
    int32_t SubscribeOrders(const char* classCode, const char* securityCode) override {
        return TALVOLINK_SUBSCRIBE_ORDERS(classCode, securityCode);
    }
    int32_t UnsubscribeOrders() override { return TALVOLINK_UNSUBSCRIBE_ORDERS(); }
    int32_t StartOrders(TALVOLINK_ORDER_STATUS_CALLBACK callback) override {
        return TALVOLINK_START_ORDERS(callback);
    }
};

}  // namespace

TerminalLink& TalvolinkLink() {
    static RealLink link;
    return link;
}

}  // namespace strellix
