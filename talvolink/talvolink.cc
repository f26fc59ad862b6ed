// The library's six functions: thin wrappers that hand their arguments to the one simulated
// terminal of the process.
#include "talvolink/talvolink.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "talvolink/platform.h"
#include "talvolink/terminal.h"
#include "talvolink/terminal_config.h"

namespace talvolink {
namespace {

// The callbacks' arguments in 32-bit stack words, as a caller on 32-bit Windows pushes them.
template <typename F>
struct StackWords;
// Rounds each argument up to whole 4-byte words and adds them: a double gives (8 + 3) / 4 = 2, an
// int32_t (4 + 3) / 4 = 1. The + 0 covers an empty argument list.
template <typename R, typename... Args>
struct StackWords<R(TALVOLINK_CALL*)(Args...)> {
    static constexpr std::size_t value = (((sizeof(Args) + 3) / 4) + ... + 0);
};
// Four 32-bit integers, two words of order number, a pointer and a descriptor make 8. Under
// __stdcall the called function removes the arguments, so a caller and a callback that disagree on
// the count would corrupt the stack. Builds with other pointer sizes pass by the first condition.
static_assert(sizeof(void*) != 4 || StackWords<TALVOLINK_TRANSACTION_REPLY_CALLBACK>::value == 8);
// The order number, price and value take two words each and the other nine arguments one each: 6 +
// 9 = 15.
static_assert(sizeof(void*) != 4 || StackWords<TALVOLINK_ORDER_STATUS_CALLBACK>::value == 15);

void PutMessage(char* buffer, std::uint32_t size, std::string_view text) {
    if (buffer == nullptr || size == 0) return;
    // size - 1 leaves room for the NUL and cannot wrap, as size 0 has returned above. A size of 5
    // turns "No transaction text given" into "No t".
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

void ClearExtendedCode(std::int32_t* code) {
    if (code != nullptr) *code = 0;
}

// The process's one terminal and the directory it is connected to.
class Library {
public:
    // Checks the path, compares it with the connected one, loads the settings and only then hands
    // them to the terminal, so a bad path or settings file leaves the running connection
    // untouched.
    std::int32_t Connect(const char* directory, std::string& message) {
        if (directory == nullptr) {
            message = "No terminal directory given";
            return TALVOLINK_WRONG_PARAMETER;
        }
        switch (InspectPath(directory)) {
            case PathKind::kMissing:
                message.assign("Terminal directory '").append(directory).append("' not found");
                return TALVOLINK_TERMINAL_NOT_FOUND;
            case PathKind::kOther:
                message.assign("Terminal directory '")
                    .append(directory)
                    .append("' is not a directory");
                return TALVOLINK_TERMINAL_NOT_FOUND;
            case PathKind::kDirectory:
                break;
        }
        // Comparing resolved paths lets two spellings of one directory, such as /opt/term and
        // /opt/x/../term, count as the same connection.
        const std::string full = FullPath(directory);
        // Held from the comparison until directory_ is stored, so two threads connecting to the
        // same directory cannot both get past the check.
        std::lock_guard<std::mutex> lock(connectMutex_);
        if (full == directory_) {
            message.assign("Already connected to the terminal in '").append(directory).append("'");
            return TALVOLINK_ALREADY_CONNECTED;
        }
        // A fresh object for each attempt, so settings from an earlier directory do not carry
        // over.
        TerminalConfig config;
        if (!LoadTerminalConfig(directory, config, message)) return TALVOLINK_FAILED;
        if (!terminal_.Connect(config)) {
            message = "The library is shutting down";
            return TALVOLINK_DLL_NOT_CONNECTED;
        }
        // Stored only once the terminal has accepted the settings; stored earlier, a failed
        // attempt would make the next try report an existing connection.
        directory_ = full;
        return TALVOLINK_SUCCESS;
    }

    // Does not take connectMutex_, so the other functions do not queue behind a Connect that is
    // reading its file; locking between concurrent calls is left to Terminal.
    Terminal& terminal() { return terminal_; }

private:
    // Guards directory_ and puts whole connection attempts in sequence.
    std::mutex connectMutex_;
    std::string directory_;  // full path of the connected terminal directory
    Terminal terminal_;
};

Library& TheLibrary() {
    // Never deleted: a call that comes in after the threads were stopped at unload still
    // finds the object and is refused as not connected.
    static Library* const library = [] {
        Library* created = new Library;
        // The static's initialiser runs once even when several threads arrive together, which
        // keeps to the single call StopThreadsAtUnload allows. The lambda captures nothing, so it
        // converts to a plain function pointer, and it looks the library up again when it runs,
        // after the initialiser has finished.
        StopThreadsAtUnload([] { TheLibrary().terminal().Stop(); });
        return created;
    }();
    return *library;
}

}  // namespace
}  // namespace talvolink

using talvolink::TheLibrary;

extern "C" {

TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_CONNECT(const char* terminalDirectory,
                                                       int32_t* extendedErrorCode,
                                                       char* errorMessage,
                                                       uint32_t errorMessageSize) {
    talvolink::ClearExtendedCode(extendedErrorCode);
    std::string message;
    // Connect gets the text as a string of any length; PutMessage then cuts it to the caller's
    // buffer.
    const int32_t result = TheLibrary().Connect(terminalDirectory, message);
    talvolink::PutMessage(errorMessage, errorMessageSize, message);
    return result;
}

TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_SET_TRANSACTIONS_REPLY_CALLBACK(
    TALVOLINK_TRANSACTION_REPLY_CALLBACK callback, int32_t* extendedErrorCode, char* errorMessage,
    uint32_t errorMessageSize) {
    talvolink::ClearExtendedCode(extendedErrorCode);
    // Stays empty for a NULL callback, and the empty handler is what tells the terminal to stop
    // reporting.
    talvolink::Terminal::ReplyHandler handler;
    if (callback != nullptr) {
        // Captures the function pointer by value, since the handler outlives this call. The two
        // zeros are the extended error code and the reply descriptor.
        handler = [callback](const talvolink::Reply& reply) {
            callback(reply.result, 0, reply.replyCode, reply.transId, reply.orderNumber,
                     reply.message, 0);
        };
    }
    TheLibrary().terminal().SetReplyHandler(std::move(handler));
    // Leaves an empty text, so a caller does not read an old message after success.
    talvolink::PutMessage(errorMessage, errorMessageSize, "");
    return TALVOLINK_SUCCESS;
}

TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_SEND_ASYNC_TRANSACTION(const char* transaction,
                                                                      int32_t* extendedErrorCode,
                                                                      char* errorMessage,
                                                                      uint32_t errorMessageSize) {
    talvolink::ClearExtendedCode(extendedErrorCode);
    if (transaction == nullptr) {
        talvolink::PutMessage(errorMessage, errorMessageSize, "No transaction text given");
        return TALVOLINK_WRONG_PARAMETER;
    }
    const talvolink::SendResult result = TheLibrary().terminal().Send(transaction);
    // Copied whatever the code is, so the buffer matches the result of this send.
    talvolink::PutMessage(errorMessage, errorMessageSize, result.message);
    return result.code;
}

TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_SUBSCRIBE_ORDERS(const char* classCode,
                                                                const char* securityCode) {
    if (classCode == nullptr || securityCode == nullptr) return TALVOLINK_WRONG_PARAMETER;
    // May be the first call in the process; TheLibrary() then creates the terminal, which is why
    // no CONNECT is needed before it.
    TheLibrary().terminal().Subscribe(classCode, securityCode);
    return TALVOLINK_SUCCESS;
}

TALVOLINK_API int32_t TALVOLINK_CALL TALVOLINK_UNSUBSCRIBE_ORDERS(void) {
    TheLibrary().terminal().UnsubscribeAll();
    return TALVOLINK_SUCCESS;
}

TALVOLINK_API int32_t TALVOLINK_CALL
TALVOLINK_START_ORDERS(TALVOLINK_ORDER_STATUS_CALLBACK callback) {
    talvolink::Terminal::OrderHandler handler;
    if (callback != nullptr) {
        handler = [callback](const talvolink::OrderEvent& event) {
            // The two texts point into the event's own strings, so a callback that wants to keep
            // them must copy them.
            callback(event.mode, event.transId, event.orderNumber, event.classCode.c_str(),
                     event.securityCode.c_str(), event.price, event.balance, event.value,
                     event.isSell ? 1 : 0, 0, event.status, 0);
        };
    }
    // An empty handler from a NULL callback takes the same route, so its result depends on
    // StartOrders as well.
    return TheLibrary().terminal().StartOrders(std::move(handler)) ? TALVOLINK_SUCCESS
                                                                   : TALVOLINK_DLL_NOT_CONNECTED;
}

}  // extern "C"
