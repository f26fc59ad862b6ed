// How fast the terminal stand-in takes transactions and answers them, through the library's
// functions as a load generator calls them. The terminal has no capacity limit and no latency,
// so the figures are the cost of the stand-in itself.
//
//   build/bin/talvolink_bench
//
// BM_Send: sends per second that one thread can make (the cost of checking and queueing a
// text; the terminal's threads process and answer meanwhile).
// BM_SendAndReply: transactions per second from the send to the reply callback, in rounds of
// `batch` sends each waiting for all of its replies.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "talvolink/talvolink.h"

namespace {

std::atomic<std::uint64_t> replies{0};

void TALVOLINK_CALL OnReply(int32_t, int32_t, int32_t, uint32_t, uint64_t, const char*, intptr_t) {
    replies.fetch_add(1, std::memory_order_relaxed);
}

// Texts as the load generator writes them, alternating two securities and both sides.
const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (int i = 0; i < 1024; ++i) {
            const int id = 1000000 + i;
            made.push_back("TRANS_ID=" + std::to_string(id) +
                           "; ACTION=NEW_ORDER; CLASSCODE=EQBR; SECCODE=" +
                           (i % 2 ? "SBER" : "GAZP") + "; OPERATION=" + (i % 4 < 2 ? "S" : "B") +
                           "; PRICE=101.50; ACCOUNT=S01-00000F00; QUANTITY=10; CLIENT_CODE=; "
                           "COMMENT=" +
                           std::to_string(id));
        }
        return made;
    }();
    return texts;
}

bool Connect() {
    static const bool connected = [] {
        const std::string dir = "talvolink_bench_terminal";
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/talvolink.ini") << "[terminal]\ncapacity = 0\nlatency-ms = 0\n";
        char message[1024];
        if (TALVOLINK_CONNECT(dir.c_str(), nullptr, message, 256) != 0 ||
            TALVOLINK_SET_TRANSACTIONS_REPLY_CALLBACK(&OnReply, nullptr, message, 1024) != 0) {
            std::fprintf(stderr, "cannot connect: %s\n", message);
            return false;
        }
        return true;
    }();
    return connected;
}

// Waits until every transaction sent so far has been answered.
void Drain(std::uint64_t sent) {
    while (replies.load(std::memory_order_relaxed) < sent) std::this_thread::yield();
}

std::uint64_t totalSent = 0;

void BM_Send(benchmark::State& state) {
    if (!Connect()) {
        state.SkipWithError("cannot connect");
        return;
    }
    const auto& texts = Texts();
    char message[1024];
    std::size_t i = 0;
    for (auto _ : state) {
        if (TALVOLINK_SEND_ASYNC_TRANSACTION(texts[i++ & 1023].c_str(), nullptr, message, 1024) !=
            0) {
            state.SkipWithError(message);
            break;
        }
    }
    totalSent += i;
    Drain(totalSent);  // untimed: leaves no backlog to the next benchmark
    state.SetItemsProcessed(static_cast<std::int64_t>(i));
}
BENCHMARK(BM_Send)->UseRealTime();

void BM_SendAndReply(benchmark::State& state) {
    if (!Connect()) {
        state.SkipWithError("cannot connect");
        return;
    }
    const auto& texts = Texts();
    const std::int64_t batch = state.range(0);
    char message[1024];
    for (auto _ : state) {
        for (std::int64_t i = 0; i < batch; ++i) {
            TALVOLINK_SEND_ASYNC_TRANSACTION(texts[i & 1023].c_str(), nullptr, message, 1024);
        }
        totalSent += static_cast<std::uint64_t>(batch);
        Drain(totalSent);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_SendAndReply)->Arg(1)->Arg(100)->Arg(10000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
