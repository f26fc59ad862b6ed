/*
 * Keeps one process-wide pointer to the terminal link in use, with a fallback object for when none
 * is set. CurrentTerminalLink reads the pointer at every call, so its callers get a usable
 * reference either way and meet the missing library as an ordinary result code. SetTerminalLink
 * does not take ownership: the link must outlive its use.
 */
#include "strellix/terminal/terminal_link.h"

#include <atomic>
#include <cstdio>

namespace strellix {

namespace {

// Answers like a library that cannot reach any terminal, so a program that forgot to
// install the real link fails visibly instead of silently.
class UnconnectedLink : public TerminalLink {
public:
    int32_t Connect(const char*, int32_t* extendedErrorCode, char* errorMessage,
                    uint32_t errorMessageSize) override {
        return Fail(extendedErrorCode, errorMessage, errorMessageSize);
    }
    int32_t SetTransactionsReplyCallback(TransactionReplyCallback, int32_t* extendedErrorCode,
                                         char* errorMessage, uint32_t errorMessageSize) override {
        return Fail(extendedErrorCode, errorMessage, errorMessageSize);
    }
    int32_t SendAsyncTransaction(const char*, int32_t* extendedErrorCode, char* errorMessage,
                                 uint32_t errorMessageSize) override {
        return Fail(extendedErrorCode, errorMessage, errorMessageSize);
    }
    int32_t SubscribeOrders(const char*, const char*) override {
        return terminal_result::kLibraryNotConnected;
    }
    int32_t UnsubscribeOrders() override { return terminal_result::kLibraryNotConnected; }
    int32_t StartOrders(OrderStatusCallback) override {
        return terminal_result::kLibraryNotConnected;
    }

private:
    // Both pointers may be null. snprintf cuts the text to size - 1 characters and ends it with a
    // NUL, and size 0 leaves the buffer untouched.
    static int32_t Fail(int32_t* extendedErrorCode, char* errorMessage, uint32_t size) {
        if (extendedErrorCode != nullptr) *extendedErrorCode = 0;
        if (errorMessage != nullptr && size > 0) {
            std::snprintf(errorMessage, size, "No terminal library is loaded");
        }
        return terminal_result::kLibraryNotConnected;
    }
};

UnconnectedLink unconnected;
std::atomic<TerminalLink*> installed{nullptr};

}  // namespace

TerminalLink& CurrentTerminalLink() {
    TerminalLink* link = installed.load(std::memory_order_acquire);
    return link != nullptr ? *link : unconnected;
}

// The release pairs with the acquire above, so a thread that sees the pointer also sees the link
// fully built. Null brings the fallback back.
void SetTerminalLink(TerminalLink* link) { installed.store(link, std::memory_order_release); }

}  // namespace strellix
