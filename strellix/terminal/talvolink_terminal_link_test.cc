// The real link against the terminal stand-in: the library's results come back as the
// program's result codes, and its replies and order events reach the program's callbacks with
// every argument in its place.
#include "strellix/terminal/talvolink_terminal_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "strellix/terminal/terminal_link.h"

namespace strellix {
namespace {

using namespace std::chrono_literals;

struct Reply {
    int32_t result, replyCode;
    uint32_t transId;
    uint64_t orderNumber;
    // Owned copies, because the texts passed to the callbacks are valid only during the call.
    std::string message;
};

struct Event {
    int32_t mode;
    uint32_t transId;
    uint64_t orderNumber;
    std::string classCode, securityCode;
    double price;
    int32_t balance;
    double value;
    int32_t isSell, status;
};

// Guards the three lists below: the callbacks fill them on the library's threads while the test's
// thread reads them.
std::mutex mutex;
std::condition_variable changed;
// The lists live at namespace scope, so a callback still installed after a failed ASSERT has ended
// the test early does not write into a dead local.
std::vector<Reply> firstReplies;   // through OnFirstReply
std::vector<Reply> secondReplies;  // through OnSecondReply
std::vector<Event> events;

void Record(std::vector<Reply>& to, int32_t result, int32_t replyCode, uint32_t transId,
            uint64_t orderNumber, const char* message) {
    std::lock_guard<std::mutex> lock(mutex);
    // Building the string copies the text and needs a non-null `message`.
    to.push_back({result, replyCode, transId, orderNumber, message});
    changed.notify_all();
}

// Both reply callbacks record into the list they were installed with as their context.
void OnFirstReply(void* context, int32_t result, int32_t, int32_t replyCode, uint32_t transId,
                  uint64_t orderNumber, const char* message, intptr_t) {
    Record(*static_cast<std::vector<Reply>*>(context), result, replyCode, transId, orderNumber,
           message);
}

// Same body as OnFirstReply but a different function, so installing it changes both the callback
// and the context.
void OnSecondReply(void* context, int32_t result, int32_t, int32_t replyCode, uint32_t transId,
                   uint64_t orderNumber, const char* message, intptr_t) {
    Record(*static_cast<std::vector<Reply>*>(context), result, replyCode, transId, orderNumber,
           message);
}

void OnOrder(void* context, int32_t mode, uint32_t transId, uint64_t orderNumber,
             const char* classCode, const char* securityCode, double price, int32_t balance,
             double value, int32_t isSell, int32_t, int32_t status, intptr_t) {
    std::lock_guard<std::mutex> lock(mutex);
    // The two unnamed arguments, the reserved value and the order descriptor, are not recorded.
    static_cast<std::vector<Event>*>(context)->push_back({mode, transId, orderNumber, classCode,
                                                          securityCode, price, balance, value,
                                                          isSell, status});
    changed.notify_all();
}

// Waits until `done` holds (false after a minute).
template <typename Done>
bool WaitUntil(Done done) {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is tested before the first sleep, so a reply recorded earlier is not missed.
    // `done` runs with the mutex held: it may read the lists directly but must not lock the mutex
    // again.
    return changed.wait_for(lock, 60s, done);
}

// Makes a fresh terminal directory under the working directory and returns its absolute path.
// Whatever an earlier run left there is removed first.
std::string MakeTerminal(const std::string& name) {
    std::filesystem::remove_all(name);
    std::filesystem::create_directories(name);
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the path is handed out.
    std::ofstream(name + "/talvolink.ini") << "[terminal]\nlatency-ms = 1\n";
    return (std::filesystem::current_path() / name).string();
}

int32_t Send(const std::string& transaction, std::string* message = nullptr) {
    int32_t extended = -1;
    // A message that still reads "stale" after the call was not written by it.
    char buffer[256] = "stale";
    int32_t result =
        TalvolinkLink().SendAsyncTransaction(transaction.c_str(), &extended, buffer, sizeof buffer);
    if (message != nullptr) *message = buffer;
    return result;
}

TEST(TalvolinkLinkTest, ResultsComeBackAsTheProgramsCodes) {
    const std::string present = MakeTerminal("present_terminal");
    const std::string missing = (std::filesystem::current_path() / "no-terminal-here").string();
    // A leftover directory of this name would turn the not-found case into a connection.
    std::filesystem::remove_all(missing);
    struct Case {
        std::string directory;
        int32_t result;
        std::string message;
    };
    // The rows run in order against the one link of the process, so the second depends on the
    // first having connected.
    const Case cases[] = {
        {present, terminal_result::kSuccess, ""},
        // Connected already: the second call says so.
        {present, terminal_result::kAlreadyConnected, ""},
        {missing, terminal_result::kTerminalNotFound,
         "Terminal directory '" + missing + "' not found"},
    };
    for (const Case& c : cases) {
        // Starts at a value other than the expected 0, which shows that Connect writes the
        // extended code itself.
        int32_t extended = -1;
        char message[512] = "stale";
        EXPECT_EQ(TalvolinkLink().Connect(c.directory.c_str(), &extended, message, sizeof message),
                  c.result)
            << c.directory;
        EXPECT_EQ(extended, 0);
        if (c.result == terminal_result::kTerminalNotFound) {
            EXPECT_EQ(message, c.message);
        }
    }

    std::string message;
    // The refusal comes back from the call itself, so no reply callback is needed to see it.
    EXPECT_EQ(Send("TRANS_ID=1; ACTION=NEW_ORDER", &message), terminal_result::kWrongSyntax);
    EXPECT_EQ(message, "Wrong transaction: CLASSCODE is missing");
}

TEST(TalvolinkLinkTest, RepliesAndOrderEventsReachTheInstalledCallbacksWithTheirContexts) {
    // A directory other than the first test's: when both tests share a process, connecting to the
    // same one again would give kAlreadyConnected instead of kSuccess.
    const std::string terminal = MakeTerminal("callback_terminal");
    int32_t extended = -1;
    char message[512];
    TerminalLink& link = TalvolinkLink();
    ASSERT_EQ(link.Connect(terminal.c_str(), &extended, message, sizeof message),
              terminal_result::kSuccess)
        << message;
    ASSERT_EQ(link.SetTransactionsReplyCallback(&OnFirstReply, &firstReplies, &extended, message,
                                                sizeof message),
              terminal_result::kSuccess);
    // The same class and security as in the orders sent below.
    ASSERT_EQ(link.SubscribeOrders("EQBR", "SBER"), terminal_result::kSuccess);
    ASSERT_EQ(link.StartOrders(&OnOrder, &events), terminal_result::kSuccess);

    ASSERT_EQ(Send("TRANS_ID=77; ACTION=NEW_ORDER; CLASSCODE=EQBR; SECCODE=SBER; OPERATION=S; "
                   "PRICE=250.25; ACCOUNT=S01-00000F00; QUANTITY=4; CLIENT_CODE=; COMMENT=77"),
              terminal_result::kSuccess);
    // kSuccess from Send does not mean the reply has arrived. The reply and the order event come
    // separately, so the wait needs both, in whichever order.
    ASSERT_TRUE(WaitUntil([] { return !firstReplies.empty() && !events.empty(); }));
    Reply reply;
    Event event;
    {
        // Copies under the lock, so that the checks below run without holding up the callbacks.
        std::lock_guard<std::mutex> lock(mutex);
        reply = firstReplies.at(0);
        event = events.at(0);
    }
    EXPECT_EQ(reply.result, terminal_result::kSuccess);
    EXPECT_EQ(reply.replyCode, 3);
    EXPECT_EQ(reply.transId, 77u);
    EXPECT_GT(reply.orderNumber, 0u);
    EXPECT_EQ(reply.message, "Order " + std::to_string(reply.orderNumber) + " placed");
    EXPECT_EQ(event.mode, 0);
    EXPECT_EQ(event.transId, 77u);
    // Ties the two callbacks together: both must report the same order.
    EXPECT_EQ(event.orderNumber, reply.orderNumber);
    EXPECT_EQ(event.classCode, "EQBR");
    EXPECT_EQ(event.securityCode, "SBER");
    EXPECT_DOUBLE_EQ(event.price, 250.25);
    EXPECT_EQ(event.balance, 4);
    // Price times quantity: 250.25 * 4 = 1001.
    EXPECT_DOUBLE_EQ(event.value, 1001);
    // OPERATION=S in the transaction arrives as a set sell flag.
    EXPECT_EQ(event.isSell, 1);
    EXPECT_EQ(event.status, 1);

    // A null callback stops the replies: the earlier one is not called again, whatever arrives
    // before the next one is installed.
    ASSERT_EQ(link.SetTransactionsReplyCallback(nullptr, nullptr, nullptr, nullptr, 0),
              terminal_result::kSuccess);
    // Stops the order events too, so neither the kill nor the later order may add to `events`.
    ASSERT_EQ(link.StartOrders(nullptr, nullptr), terminal_result::kSuccess);
    // Sent while no reply callback is installed. It names the order by the number taken from the
    // first reply.
    ASSERT_EQ(Send("TRANS_ID=78; ACTION=KILL_ORDER; CLASSCODE=EQBR; ORDER_KEY=" +
                   std::to_string(reply.orderNumber)),
              terminal_result::kSuccess);
    ASSERT_EQ(
        link.SetTransactionsReplyCallback(&OnSecondReply, &secondReplies, nullptr, nullptr, 0),
        terminal_result::kSuccess);
    ASSERT_EQ(Send("TRANS_ID=79; ACTION=NEW_ORDER; CLASSCODE=EQBR; SECCODE=SBER; OPERATION=B; "
                   "PRICE=250.25; ACCOUNT=S01-00000F00; QUANTITY=1; CLIENT_CODE=; COMMENT=79"),
              terminal_result::kSuccess);
    // Looks for 79 rather than for a non-empty list, because the reply to 78 may arrive late
    // enough to reach the second callback and must not end the wait.
    ASSERT_TRUE(WaitUntil([] {
        for (const Reply& r : secondReplies) {
            if (r.transId == 79) return true;
        }
        return false;
    }));
    // Removes the callback before the final checks, so that the test leaves none installed.
    ASSERT_EQ(link.SetTransactionsReplyCallback(nullptr, nullptr, nullptr, nullptr, 0),
              terminal_result::kSuccess);
    std::lock_guard<std::mutex> lock(mutex);
    // Still only the reply to 77; one for 78 or 79 here would mean the removed callback was called
    // again.
    EXPECT_EQ(firstReplies.size(), 1u);
    EXPECT_EQ(events.size(), 1u);
}

}  // namespace
}  // namespace strellix
