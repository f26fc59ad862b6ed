// The library's functions as a program calls them: arguments, results, message buffers and
// the two callbacks with every argument in its place.
#include "talvolink/talvolink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One recorded OnReply call. The fields stand in the callback's parameter order because OnReply
// fills them by position, so reordering them would mix up values of like type. `message` is a
// std::string, so the text outlives the call that passed the pointer.
struct ReplyCall {
    int32_t result, extended, replyCode;
    uint32_t transId;
    uint64_t orderNumber;
    std::string message;
    intptr_t descriptor;
};

// One recorded OnOrder call, also filled by position. The two codes are copied into strings for
// the same reason as ReplyCall's message.
struct OrderCall {
    int32_t mode;
    uint32_t transId;
    uint64_t orderNumber;
    std::string classCode, securityCode;
    double price;
    int32_t balance;
    double value;
    int32_t isSell, reserved, status;
    intptr_t descriptor;
};

// Guards `replies` and `events`, which the callbacks append to while the test's own thread waits
// for them and reads them.
std::mutex mutex;
std::condition_variable changed;
std::vector<ReplyCall> replies;
std::vector<OrderCall> events;

void TALVOLINK_CALL OnReply(int32_t result, int32_t extended, int32_t replyCode, uint32_t transId,
                            uint64_t orderNumber, const char* message, intptr_t descriptor) {
    std::lock_guard<std::mutex> lock(mutex);
    replies.push_back({result, extended, replyCode, transId, orderNumber, message, descriptor});
    changed.notify_all();
}

void TALVOLINK_CALL OnOrder(int32_t mode, uint32_t transId, uint64_t orderNumber,
                            const char* classCode, const char* securityCode, double price,
                            int32_t balance, double value, int32_t isSell, int32_t reserved,
                            int32_t status, intptr_t descriptor) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back({mode, transId, orderNumber, classCode, securityCode, price, balance, value,
                      isSell, reserved, status, descriptor});
    changed.notify_all();
}

// Waits until at least that many calls have been recorded, or returns false after 60 seconds. The
// counts are totals since the program started, as nothing clears the vectors. The condition is
// tested before sleeping, so calls that arrived earlier count too.
bool WaitFor(std::size_t replyCount, std::size_t eventCount) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(
        lock, 60s, [&] { return replies.size() >= replyCount && events.size() >= eventCount; });
}

// A fresh terminal folder under the test's working folder.
std::string MakeTerminal(const std::string& name, const std::string& ini) {
    std::filesystem::remove_all(name);
    std::filesystem::create_directories(name);
    // With an empty `ini` the folder is left without a settings file.
    if (!ini.empty()) std::ofstream(name + "/talvolink.ini") << ini;
    return name;
}

TEST(TalvolinkApi, ConnectFailsWithAMessageForAMissingDirectory) {
    std::filesystem::remove_all("no_such_terminal");
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the library looks at it. The path then exists but is no directory, which gives the same
    // result code as a missing one with a different message.
    std::ofstream("plain_file") << "x";
    struct Case {
        const char* directory;
        int32_t result;
        std::string message;
    } const cases[] = {
        {"no_such_terminal", TALVOLINK_TERMINAL_NOT_FOUND,
         "Terminal directory 'no_such_terminal' not found"},
        {"plain_file", TALVOLINK_TERMINAL_NOT_FOUND,
         "Terminal directory 'plain_file' is not a directory"},
        {nullptr, TALVOLINK_WRONG_PARAMETER, "No terminal directory given"},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the call itself writes the 0, even when it fails.
        int32_t extended = -1;
        char message[256];
        EXPECT_EQ(TALVOLINK_CONNECT(c.directory, &extended, message, sizeof message), c.result);
        EXPECT_EQ(extended, 0);
        EXPECT_EQ(std::string(message), c.message);
    }
}

TEST(TalvolinkApi, ConnectReportsABadSettingsFile) {
    const std::string dir = MakeTerminal("bad_ini_terminal", "[terminal]\nlatency-ms = soon\n");
    char message[256];
    EXPECT_EQ(TALVOLINK_CONNECT(dir.c_str(), nullptr, message, sizeof message), TALVOLINK_FAILED);
    EXPECT_NE(std::string(message).find("talvolink.ini: line 2: latency-ms: 'soon'"),
              std::string::npos)
        << message;
}

TEST(TalvolinkApi, MessageBuffersAreCutAndAlwaysTerminated) {
    char buffer[16];
    // The '#' filling shows which bytes a call has written: a '#' still in place was not touched.
    std::memset(buffer, '#', sizeof buffer);
    // A size of 8 leaves room for 7 characters and the terminator, so "Terminal" loses its last
    // letter. buffer[8] is the first byte past the stated size and must keep its '#'.
    EXPECT_EQ(TALVOLINK_CONNECT("no_such_terminal", nullptr, buffer, 8),
              TALVOLINK_TERMINAL_NOT_FOUND);
    EXPECT_EQ(std::string(buffer), "Termina");
    EXPECT_EQ(buffer[8], '#');

    std::memset(buffer, '#', sizeof buffer);
    // A size of 1 has room for the terminator alone.
    EXPECT_EQ(TALVOLINK_CONNECT("no_such_terminal", nullptr, buffer, 1),
              TALVOLINK_TERMINAL_NOT_FOUND);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '#');

    std::memset(buffer, '#', sizeof buffer);
    // With size 0 not even a terminator may be written. The result code comes back all the same,
    // as it does for a null buffer with a nonzero size below.
    EXPECT_EQ(TALVOLINK_CONNECT("no_such_terminal", nullptr, buffer, 0),
              TALVOLINK_TERMINAL_NOT_FOUND);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(TALVOLINK_CONNECT("no_such_terminal", nullptr, nullptr, 256),
              TALVOLINK_TERMINAL_NOT_FOUND);
    EXPECT_EQ(TALVOLINK_SEND_ASYNC_TRANSACTION(nullptr, nullptr, nullptr, 0),
              TALVOLINK_WRONG_PARAMETER);
    EXPECT_EQ(TALVOLINK_SUBSCRIBE_ORDERS(nullptr, "SEC"), TALVOLINK_WRONG_PARAMETER);
}

TEST(TalvolinkApi, TransactionsAreAnsweredThroughTheCallbacks) {
    const std::string dir = MakeTerminal("api_terminal", "[terminal]\nlatency-ms = 1\n");
    int32_t extended = -1;
    char message[1024];
    ASSERT_EQ(TALVOLINK_CONNECT(dir.c_str(), &extended, message, 256), TALVOLINK_SUCCESS)
        << message;
    // A second connect is refused with its own code, and the calls after it show that the first
    // connection still works.
    EXPECT_EQ(TALVOLINK_CONNECT(dir.c_str(), &extended, message, 256), TALVOLINK_ALREADY_CONNECTED);
    EXPECT_EQ(TALVOLINK_SET_TRANSACTIONS_REPLY_CALLBACK(&OnReply, &extended, message, 1024),
              TALVOLINK_SUCCESS);
    EXPECT_EQ(TALVOLINK_UNSUBSCRIBE_ORDERS(), TALVOLINK_SUCCESS);
    // Events are matched against this pair when they are delivered, so without it the order below
    // would produce a reply but no event.
    EXPECT_EQ(TALVOLINK_SUBSCRIBE_ORDERS("EQBR", "SBER"), TALVOLINK_SUCCESS);
    EXPECT_EQ(TALVOLINK_START_ORDERS(&OnOrder), TALVOLINK_SUCCESS);

    // A leftover text shows that an accepted transaction empties the buffer instead of leaving it
    // alone.
    std::strcpy(message, "stale");
    ASSERT_EQ(TALVOLINK_SEND_ASYNC_TRANSACTION(
                  "TRANS_ID=77; ACTION=NEW_ORDER; CLASSCODE=EQBR; SECCODE=SBER; OPERATION=B; "
                  "PRICE=250.25; ACCOUNT=S01-00000F00; QUANTITY=4; CLIENT_CODE=; COMMENT=77",
                  &extended, message, 1024),
              TALVOLINK_SUCCESS);
    EXPECT_STREQ(message, "");
    // Reply and event are separate deliveries, so both are awaited. ASSERT ends the test on a
    // timeout, before at(0) could throw on an empty vector.
    ASSERT_TRUE(WaitFor(1, 1));
    ReplyCall reply;
    OrderCall event;
    {
        std::lock_guard<std::mutex> lock(mutex);
        reply = replies.at(0);
        event = events.at(0);
    }
    EXPECT_EQ(reply.result, TALVOLINK_SUCCESS);
    EXPECT_EQ(reply.extended, 0);
    EXPECT_EQ(reply.replyCode, TALVOLINK_REPLY_EXECUTED);
    EXPECT_EQ(reply.transId, 77u);
    // Order numbers start at 5000000001, above the 32-bit limit of 4294967295, so a number cut to
    // 32 bits on its way to the callback fails here.
    EXPECT_GT(reply.orderNumber, 0xFFFFFFFFull);
    EXPECT_EQ(reply.message, "Order " + std::to_string(reply.orderNumber) + " placed");
    EXPECT_EQ(reply.descriptor, 0);

    EXPECT_EQ(event.mode, TALVOLINK_ORDER_MODE_NEW);
    EXPECT_EQ(event.transId, 77u);
    EXPECT_EQ(event.orderNumber, reply.orderNumber);
    EXPECT_EQ(event.classCode, "EQBR");
    EXPECT_EQ(event.securityCode, "SBER");
    EXPECT_DOUBLE_EQ(event.price, 250.25);
    EXPECT_EQ(event.balance, 4);
    // 4 pieces at 250.25 make 1001.
    EXPECT_DOUBLE_EQ(event.value, 1001);
    EXPECT_EQ(event.isSell, 0);
    EXPECT_EQ(event.reserved, 0);
    EXPECT_EQ(event.status, TALVOLINK_ORDER_STATUS_ACTIVE);
    EXPECT_EQ(event.descriptor, 0);

    // A kill names the order by number and class and needs no SECCODE.
    const std::string kill = "TRANS_ID=78; ACTION=KILL_ORDER; CLASSCODE=EQBR; ORDER_KEY=" +
                             std::to_string(reply.orderNumber);
    ASSERT_EQ(TALVOLINK_SEND_ASYNC_TRANSACTION(kill.c_str(), &extended, message, 1024),
              TALVOLINK_SUCCESS);
    // The totals include the first reply and event, hence 2 and 2.
    ASSERT_TRUE(WaitFor(2, 2));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(replies.at(1).replyCode, TALVOLINK_REPLY_EXECUTED);
        EXPECT_EQ(replies.at(1).transId, 78u);
        // The reply to a kill carries 0 as its order number; the killed order's number arrives
        // with the event, checked below.
        EXPECT_EQ(replies.at(1).orderNumber, 0u);
        EXPECT_EQ(events.at(1).status, TALVOLINK_ORDER_STATUS_KILLED);
        EXPECT_EQ(events.at(1).orderNumber, reply.orderNumber);
    }

    // The text is refused while it is parsed, so the error comes back from the call itself and no
    // reply has to be awaited.
    EXPECT_EQ(
        TALVOLINK_SEND_ASYNC_TRANSACTION("TRANS_ID=79; ACTION=NEW_ORDER", &extended, message, 1024),
        TALVOLINK_WRONG_SYNTAX);
    EXPECT_STREQ(message, "Wrong transaction: CLASSCODE is missing");

    // Null is accepted as a callback, here together with null output pointers.
    EXPECT_EQ(TALVOLINK_SET_TRANSACTIONS_REPLY_CALLBACK(nullptr, nullptr, nullptr, 0),
              TALVOLINK_SUCCESS);
    EXPECT_EQ(TALVOLINK_START_ORDERS(nullptr), TALVOLINK_SUCCESS);
}

}  // namespace
