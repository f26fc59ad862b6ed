// Memory of what Strellix keeps for a live order and for a sent transaction, and the longest
// single append while the live orders grow past the index's growth points.
//
//   - LiveOrders/N: N active orders filed one after another (order numbers counting up, as a
//     terminal hands them out): the registry's bytes an order (its node and its share of the
//     index), the process's resident growth an order, and the longest and the mean AddActive
//     in CPU time of the thread (the code's own time, not the time the machine's other work
//     took the core away; page faults count, being the thread's own).
//   - SentTransactions/N: N transactions awaiting their reply (the orders queue: the registry's
//     record and the send time and send details), and what the send-time tables still hold
//     for N transactions once each is answered and its order's first event measured (the
//     replies following the sends 300 behind), at the end and at their peak.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

#include "strellix/measure/run_statistics.h"
#include "strellix/measure/stopwatch.h"
#include "strellix/platform/memory_budget.h"
#include "strellix/tracking/order_registry.h"

namespace strellix {
namespace {

// CPU time of the calling thread in microseconds.
double ThreadCpuUs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The process's resident memory in bytes (0 where it cannot be read).
double ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    long pages = 0;
    long resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? static_cast<double>(resident) * 4096.0 : 0;
}

void BM_LiveOrders(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        MemoryBudget budget(uint64_t{1} << 40);
        auto registry = std::make_unique<OrderRegistry>(&budget);
        ExclusiveLock lock(*registry);
        const double before = ResidentBytes();
        ActiveOrder order;
        SetClassCode(order.classCode, "TQBR");
        double worstUs = 0;
        const double start = ThreadCpuUs();
        for (uint32_t i = 0; i < count; ++i) {
            order.transId = i + 1;
            order.orderNum = 5000000001ull + i;
            const double t0 = ThreadCpuUs();
            registry->AddActive(order);
            const double us = ThreadCpuUs() - t0;
            worstUs = std::max(worstUs, us);
        }
        const double totalUs = ThreadCpuUs() - start;
        state.counters["bytes_per_order"] = static_cast<double>(registry->BytesHeld()) / count;
        state.counters["resident_per_order"] = (ResidentBytes() - before) / count;
        state.counters["worst_add_us"] = worstUs;
        state.counters["mean_add_us"] = totalUs / count;
        state.counters["record_bytes"] = OrderRegistry::kActiveOrderBytes;
    }
}
BENCHMARK(BM_LiveOrders)->Arg(1 << 20)->Arg(4200000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SentTransactions(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    // Replies come this many sends behind, as at 30,000/s with replies of 10 ms.
    constexpr uint32_t kInFlight = 300;
    for (auto _ : state) {
        MemoryBudget registryBudget(uint64_t{1} << 40);
        MemoryBudget timesBudget(uint64_t{1} << 40);
        auto registry = std::make_unique<OrderRegistry>(&registryBudget);
        auto statistics = std::make_unique<RunStatistics>(Stopwatch(), &timesBudget);
        statistics->ResetForRun(1, true);
        statistics->StartRunClock();
        {
            ExclusiveLock lock(*registry);
            SentTransaction sent;
            sent.kind = NewOrder;
            SetClassCode(sent.classCode, "TQBR");
            for (uint32_t i = 1; i <= count; ++i) {
                sent.transId = i;
                registry->AddSent(sent);
                statistics->RecordSend(i);
            }
        }
        state.counters["in_flight_bytes"] =
            static_cast<double>(registry->BytesHeld() + timesBudget.Used()) / count;

        // The same sends once answered: a second run of ids, each answered (its order placed
        // and its first new-order event measured) kInFlight sends after it went out.
        statistics->ResetForRun(count + 1, true);
        statistics->StartRunClock();
        uint64_t peak = 0;
        auto answer = [&](uint32_t id) {
            statistics->RecordPlacement(id, 5000000000ull + id);
            statistics->RecordReply(id, 5000000000ull + id, 3);
        };
        for (uint32_t i = count + 1; i <= 2 * count; ++i) {
            statistics->RecordSend(i);
            if (i > count + kInFlight) answer(i - kInFlight);
            peak = std::max(peak, timesBudget.Used());
        }
        for (uint32_t i = 2 * count - kInFlight + 1; i <= 2 * count; ++i) answer(i);
        state.counters["answered_bytes"] = static_cast<double>(timesBudget.Used()) / count;
        state.counters["answered_peak_kib"] = static_cast<double>(peak) / 1024;
        state.counters["record_bytes"] = OrderRegistry::kSentTransactionBytes;
    }
}
BENCHMARK(BM_SentTransactions)
    ->Arg(1 << 20)
    ->Arg(10000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace strellix

BENCHMARK_MAIN();
