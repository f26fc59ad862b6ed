#include "strellix/terminal/talvolink_terminal_link.h"

#include <atomic>

#include "strellix/terminal/terminal_link.h"
#include "talvolink/talvolink.h"

namespace strellix {

// The program's result codes are the library's numbers, so a result passes unchanged.
static_assert(terminal_result::kSuccess == TALVOLINK_SUCCESS);
static_assert(terminal_result::kFailed == TALVOLINK_FAILED);
static_assert(terminal_result::kTerminalNotFound == TALVOLINK_TERMINAL_NOT_FOUND);
static_assert(terminal_result::kWrongSyntax == TALVOLINK_WRONG_SYNTAX);
static_assert(terminal_result::kAlreadyConnected == TALVOLINK_ALREADY_CONNECTED);
static_assert(terminal_result::kNotConnected == TALVOLINK_NOT_CONNECTED);
static_assert(terminal_result::kTerminalOffline == TALVOLINK_TERMINAL_OFFLINE);
static_assert(terminal_result::kLibraryNotConnected == TALVOLINK_DLL_NOT_CONNECTED);
static_assert(terminal_result::kWrongParameter == TALVOLINK_WRONG_PARAMETER);

namespace {

// The library calls its callbacks with its own calling convention and no context; it is
// given these two forwarders, which call the program's callbacks installed below with the
// context each was installed with. The library is one per process, and so are these slots.
template <typename Callback>
struct Slot {
    std::atomic<Callback> callback{nullptr};
    std::atomic<void*> context{nullptr};
};
Slot<TransactionReplyCallback> replySlot;
Slot<OrderStatusCallback> orderSlot;

void TALVOLINK_CALL ForwardReply(int32_t result, int32_t extendedErrorCode, int32_t replyCode,
                                 uint32_t transId, uint64_t orderNumber, const char* replyMessage,
                                 intptr_t replyDescriptor) {
    TransactionReplyCallback callback = replySlot.callback.load(std::memory_order_acquire);
    if (callback != nullptr) {
        callback(replySlot.context.load(std::memory_order_relaxed), result, extendedErrorCode,
                 replyCode, transId, orderNumber, replyMessage, replyDescriptor);
    }
}

void TALVOLINK_CALL ForwardOrder(int32_t mode, uint32_t transId, uint64_t orderNumber,
                                 const char* classCode, const char* securityCode, double price,
                                 int32_t balance, double value, int32_t isSell, int32_t reserved,
                                 int32_t status, intptr_t orderDescriptor) {
    OrderStatusCallback callback = orderSlot.callback.load(std::memory_order_acquire);
    if (callback != nullptr) {
        callback(orderSlot.context.load(std::memory_order_relaxed), mode, transId, orderNumber,
                 classCode, securityCode, price, balance, value, isSell, reserved, status,
                 orderDescriptor);
    }
}

// Hands `callback` to the library through `forwarder`. A new callback (and its context,
// stored first) is stored before the library may call the forwarder; a null one only after
// the library has stopped calling it (the library waits for a running callback), so that no
// call in progress loses its target.
template <typename Callback, typename Register>
int32_t Install(Slot<Callback>& slot, Callback callback, void* context,
                Register registerForwarder) {
    if (callback != nullptr) {
        slot.context.store(context, std::memory_order_relaxed);
        slot.callback.store(callback, std::memory_order_release);
        return registerForwarder(true);
    }
    const int32_t result = registerForwarder(false);
    if (result == TALVOLINK_SUCCESS) slot.callback.store(nullptr, std::memory_order_release);
    return result;
}

class RealLink : public TerminalLink {
public:
    int32_t Connect(const char* terminalDirectory, int32_t* extendedErrorCode, char* errorMessage,
                    uint32_t errorMessageSize) override {
        return TALVOLINK_CONNECT(terminalDirectory, extendedErrorCode, errorMessage,
                                 errorMessageSize);
    }
    int32_t SetTransactionsReplyCallback(TransactionReplyCallback callback, void* context,
                                         int32_t* extendedErrorCode, char* errorMessage,
                                         uint32_t errorMessageSize) override {
        return Install(replySlot, callback, context, [&](bool forward) {
            return TALVOLINK_SET_TRANSACTIONS_REPLY_CALLBACK(forward ? &ForwardReply : nullptr,
                                                             extendedErrorCode, errorMessage,
                                                             errorMessageSize);
        });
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
    int32_t StartOrders(OrderStatusCallback callback, void* context) override {
        return Install(orderSlot, callback, context, [](bool forward) {
            return TALVOLINK_START_ORDERS(forward ? &ForwardOrder : nullptr);
        });
    }
};

}  // namespace

TerminalLink& TalvolinkLink() {
    static RealLink link;
    return link;
}

}  // namespace strellix
