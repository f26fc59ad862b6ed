// Uses the library as a program does and returns from main while replies, order events and
// fills are still on their way. The process must end by itself with exit code 0: the
// library's threads may not hang it or crash it on the way out.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "talvolink/talvolink.h"

namespace {

std::atomic<int> replyCount{0};

void TALVOLINK_CALL OnReply(int32_t, int32_t, int32_t, uint32_t, uint64_t, const char*, intptr_t) {
    // A slow consumer, so that a callback is likely to be running when main returns.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ++replyCount;
}

void TALVOLINK_CALL OnOrder(int32_t, uint32_t, uint64_t, const char*, const char*, double, int32_t,
                            double, int32_t, int32_t, int32_t, intptr_t) {}

}  // namespace

int main() {
    const std::string dir = "exit_check_terminal";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/talvolink.ini") << "[terminal]\nlatency-ms = 20\njitter-ms = 50\n"
                                             "fill-percent = 50\nfill-after-ms = 30\n";
    char message[1024];
    if (TALVOLINK_CONNECT(dir.c_str(), nullptr, message, 256) != TALVOLINK_SUCCESS ||
        TALVOLINK_SET_TRANSACTIONS_REPLY_CALLBACK(&OnReply, nullptr, message, 1024) !=
            TALVOLINK_SUCCESS) {
        std::fprintf(stderr, "cannot use the terminal: %s\n", message);
        return 1;
    }
    TALVOLINK_SUBSCRIBE_ORDERS("CLS", "SEC");
    TALVOLINK_START_ORDERS(&OnOrder);
    for (int id = 1; id <= 5000; ++id) {
        const std::string text = "TRANS_ID=" + std::to_string(id) +
                                 "; ACTION=NEW_ORDER; CLASSCODE=CLS; SECCODE=SEC; OPERATION=B; "
                                 "PRICE=10; QUANTITY=1";
        if (TALVOLINK_SEND_ASYNC_TRANSACTION(text.c_str(), nullptr, message, 1024) != 0) {
            std::fprintf(stderr, "send refused: %s\n", message);
            return 1;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (replyCount == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("returning from main after %d replies\n", replyCount.load());
    return replyCount > 0 ? 0 : 1;
}
