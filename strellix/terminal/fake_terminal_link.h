// A terminal link for tests: records every call and answers with results the test sets.
// Hand it to what uses a TerminalLink.
//
// Thread safety: every member may be called from any thread.
#ifndef STRELLIX_TERMINAL_FAKE_TERMINAL_LINK_H_
#define STRELLIX_TERMINAL_FAKE_TERMINAL_LINK_H_

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "strellix/terminal/terminal_link.h"

namespace strellix {

// Logs link calls as text and answers them from results and messages set beforehand, all under one
// mutex. A test sets the answers, passes the object to the code under test, then reads the log.
// The link never invokes a callback itself: the test fetches the stored callback and context and
// calls it to play a reply or an order update. A set result stays in force until it is set again.
class FakeTerminalLink : public TerminalLink {
public:
    // What the next calls answer.
    void SetConnectResult(int32_t result, const std::string& message = std::string()) {
        // Result and message change under one lock, so a Connect on another thread never gets the
        // new result with the old message.
        std::lock_guard<std::mutex> lock(mutex_);
        connectResult_ = result;
        connectMessage_ = message;
    }
    void SetSendResult(int32_t result, const std::string& message = std::string()) {
        std::lock_guard<std::mutex> lock(mutex_);
        sendResult_ = result;
        sendMessage_ = message;
    }
    void SetReplyCallbackResult(int32_t result, const std::string& message = std::string()) {
        std::lock_guard<std::mutex> lock(mutex_);
        callbackResult_ = result;
        callbackMessage_ = message;
    }

    // The calls so far, one text per call: "CONNECT dir", "SUBSCRIBE class sec",
    // "UNSUBSCRIBE", "START_ORDERS", "SET_REPLY_CALLBACK", "SEND text".
    std::vector<std::string> Calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        // The copy lets a test walk the log while other threads go on adding to it.
        return calls_;
    }
    // Only the log is emptied; set results and installed callbacks stay.
    void ClearCalls() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }
    // Null until a registration succeeds. The lock is released before the test invokes the
    // pointer, so the callback may call this link again without a deadlock.
    TransactionReplyCallback replyCallback() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return replyCallback_;
    }
    OrderStatusCallback orderCallback() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return orderCallback_;
    }
    // The contexts the callbacks were installed with.
    void* replyContext() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return replyContext_;
    }
    void* orderContext() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return orderContext_;
    }

    int32_t Connect(const char* terminalDirectory, int32_t* extendedErrorCode, char* errorMessage,
                    uint32_t errorMessageSize) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Logged before the answer is chosen, so a refused connect appears too. The directory must
        // not be null, as it is appended to a string.
        calls_.push_back(std::string("CONNECT ") + terminalDirectory);
        return Answer(connectResult_, connectMessage_, extendedErrorCode, errorMessage,
                      errorMessageSize);
    }
    int32_t SetTransactionsReplyCallback(TransactionReplyCallback callback, void* context,
                                         int32_t* extendedErrorCode, char* errorMessage,
                                         uint32_t errorMessageSize) override {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back("SET_REPLY_CALLBACK");
        // A refused registration keeps the earlier callback and context; a null callback with
        // result 0 clears the stored one.
        if (callbackResult_ == 0) {
            replyCallback_ = callback;
            replyContext_ = context;
        }
        return Answer(callbackResult_, callbackMessage_, extendedErrorCode, errorMessage,
                      errorMessageSize);
    }
    int32_t SendAsyncTransaction(const char* transaction, int32_t* extendedErrorCode,
                                 char* errorMessage, uint32_t errorMessageSize) override {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::string("SEND ") + transaction);
        // This answers the sending alone; the reply to the transaction comes only if the test
        // calls the stored reply callback.
        return Answer(sendResult_, sendMessage_, extendedErrorCode, errorMessage, errorMessageSize);
    }
    int32_t SubscribeOrders(const char* classCode, const char* securityCode) override {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::string("SUBSCRIBE ") + classCode + " " + securityCode);
        // Order calls have no settable result and report 0.
        return 0;
    }
    int32_t UnsubscribeOrders() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // The order callback stays stored, so a test can still deliver an update after this.
        calls_.push_back("UNSUBSCRIBE");
        return 0;
    }
    int32_t StartOrders(OrderStatusCallback callback, void* context) override {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back("START_ORDERS");
        // Stored without a condition, unlike the reply callback, because this call cannot be made
        // to fail; null removes it.
        orderCallback_ = callback;
        orderContext_ = context;
        return 0;
    }

private:
    // Callers hold the mutex, since message refers to a member that a setter could change during
    // the copy.
    static int32_t Answer(int32_t result, const std::string& message, int32_t* extended,
                          char* buffer, uint32_t size) {
        // The extended code is derived from the result so a test can tell the two apart: result 3
        // gives 1003, and 0 gives 0.
        if (extended != nullptr) *extended = result == 0 ? 0 : 1000 + result;
        // Text that does not fit is cut to size - 1 characters and still terminated. The "%s"
        // format keeps a percent sign in the message literal.
        if (buffer != nullptr && size > 0) std::snprintf(buffer, size, "%s", message.c_str());
        return result;
    }

    // Mutable because the const readers lock it as well.
    mutable std::mutex mutex_;  // guards every member below
    int32_t connectResult_ = 0;
    std::string connectMessage_;
    int32_t sendResult_ = 0;
    std::string sendMessage_;
    int32_t callbackResult_ = 0;
    std::string callbackMessage_;
    std::vector<std::string> calls_;
    TransactionReplyCallback replyCallback_ = nullptr;
    void* replyContext_ = nullptr;
    OrderStatusCallback orderCallback_ = nullptr;
    void* orderContext_ = nullptr;
};

}  // namespace strellix

#endif  // STRELLIX_TERMINAL_FAKE_TERMINAL_LINK_H_
