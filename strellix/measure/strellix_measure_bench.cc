// Memory and cost of the send-time table and of recording a send.
//
//   cmake --build --preset default --target strellix_measure_bench
//   build/bin/strellix_measure_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "strellix/measure/latency_histogram.h"
#include "strellix/measure/run_results.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/measure/send_time_table.h"
#include "strellix/measure/transaction_log.h"

namespace strellix {
namespace {

// Resident memory of the process in KiB, from /proc/self/status (0 where there is none).
long ResidentKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kib = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

constexpr uint32_t kRunIds = 10000000;

// A run that sends ten million transactions: resident memory before and after, and the time
// the Start of the next run takes to clear the table.
void BM_TableMemoryOfTenMillionIds(benchmark::State& state) {
    for (auto _ : state) {
        auto table = std::make_unique<SendTimeTable>();
        const long before = ResidentKiB();
        for (uint32_t id = 1; id <= kRunIds; ++id) table->Store(id, static_cast<int32_t>(id / 30));
        const long after = ResidentKiB();
        state.counters["rss_before_MiB"] = before / 1024.0;
        state.counters["rss_after_MiB"] = after / 1024.0;
        state.counters["rss_growth_MiB"] = (after - before) / 1024.0;
        state.counters["table_MiB"] =
            table->PagesInUse() * SendTimeTable::kPageEntries * 4.0 / (1024 * 1024);
        state.counters["full_table_MiB"] = SendTimeTable::kCapacity * 4.0 / (1024 * 1024);
        table->Clear();
        state.counters["rss_after_clear_MiB"] = ResidentKiB() / 1024.0;
    }
}
BENCHMARK(BM_TableMemoryOfTenMillionIds)->Iterations(1)->Unit(benchmark::kMillisecond);

// Clearing at Start after a run of ten million ids (the timed part is Clear alone).
void BM_ClearAfterTenMillionIds(benchmark::State& state) {
    SendTimeTable table;
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t id = 1; id <= kRunIds; ++id) table.Store(id, 1);
        state.ResumeTiming();
        table.Clear();
    }
}
BENCHMARK(BM_ClearAfterTenMillionIds)->Iterations(5)->Unit(benchmark::kMicrosecond);

// Clearing a table that holds nothing (the first Start).
void BM_ClearEmpty(benchmark::State& state) {
    SendTimeTable table;
    for (auto _ : state) table.Clear();
}
BENCHMARK(BM_ClearEmpty);

// One store into the table, ids in sending order.
void BM_TableStore(benchmark::State& state) {
    SendTimeTable table;
    uint32_t id = 1;
    for (auto _ : state) {
        table.Store(id, 5);
        if (++id == kRunIds) id = 1;
    }
}
BENCHMARK(BM_TableStore);

// The sending loop's record of one send: two counter readings and the store under
// timingLock, the sent count and the speed figure.
void BM_RecordSend(benchmark::State& state) {
    TransactionLog log("bench_transactions.log", "bench_search.log");
    RunStatistics stats;
    stats.ResetForRun(1, true);
    stats.StartRunClock();
    uint32_t id = 1;
    for (auto _ : state) {
        stats.RecordSend(id);
        if (++id == kRunIds) id = 1;
    }
}
BENCHMARK(BM_RecordSend);

// A reply with its response time: the callback's share of the statistics.
void BM_RecordReply(benchmark::State& state) {
    TransactionLog log("bench_transactions.log", "bench_search.log");
    RunStatistics stats;
    stats.ResetForRun(1, true);
    stats.StartRunClock();
    for (uint32_t id = 1; id < 100000; ++id) stats.RecordSend(id);
    uint32_t id = 1;
    for (auto _ : state) {
        stats.RecordReply(id, id, 0);
        if (++id == 100000) id = 1;
    }
}
BENCHMARK(BM_RecordReply);

// One time into a latency histogram, on 1 thread and on 2 at once (the reply and order
// callbacks record concurrently). Times spread over a few octaves, as replies are.
void BM_HistogramRecord(benchmark::State& state) {
    static LatencyHistogram histogram;
    uint64_t us = 1000 + static_cast<uint64_t>(state.thread_index()) * 7;
    for (auto _ : state) {
        histogram.Record(us);
        us = us * 1103515245 % 1000003 + 100;
    }
}
BENCHMARK(BM_HistogramRecord)->Threads(1)->Threads(2);

// A send and its reply, with the results recording off (0) and on (1).
void BM_RecordSendAndReply(benchmark::State& state) {
    TransactionLog log("bench_transactions.log", "bench_search.log");
    RunStatistics stats;
    stats.ResetForRun(1, true);
    stats.StartRunClock();
    RunResults::SetRecording(state.range(0) != 0);
    uint32_t id = 1;
    for (auto _ : state) {
        stats.RecordSend(id, 0);
        stats.RecordReply(id, id, 0);
        if (++id == kRunIds) id = 1;
    }
    RunResults::SetRecording(true);
}
BENCHMARK(BM_RecordSendAndReply)->Arg(0)->Arg(1);

}  // namespace
}  // namespace strellix

BENCHMARK_MAIN();
