// The cost of a transaction reply and of an order event with 10 and with 100,000 entries in
// flight. Each iteration handles one reply (or one event) and then files one new entry, so
// that the numbers in flight stay the same; the logs are off. The reply or event is for the
// oldest entry (as in a run) or for one at a random position (the worst case for the memory
// caches). Prints the ratio of the 100,000 figure to the 10 figure (target: below 2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "strellix/measure/run_statistics.h"
#include "strellix/measure/transaction_log.h"
#include "strellix/settings/settings_block.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/tracking/reply_handler.h"

namespace strellix {
namespace {

struct Bench {
    Bench() : log("bench_transactions.log", "bench_search.log"), statistics() {
        statistics.ResetForRun(1, true);
        statistics.StartRunClock();
    }
    uint32_t Draw(uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 4) % n;
    }

    SettingsBlock settings;
    OrderRegistry registry;
    TransactionLog log;
    RunStatistics statistics;
    ReplyHandler handler{registry, statistics, log, settings};
    uint32_t seed = 1;
};

SentTransaction Sent(uint32_t transId) {
    SentTransaction sent;
    sent.transId = transId;
    sent.kind = NewOrder;
    SetClassCode(sent.classCode, "TQBR");
    return sent;
}

ActiveOrder Active(uint32_t transId, uint64_t orderNum) {
    ActiveOrder order;
    order.transId = transId;
    order.orderNum = orderNum;
    SetClassCode(order.classCode, "TQBR");
    return order;
}

constexpr uint64_t kOrderBase = 5000000000ull;

// Which in-flight entry the next reply or event is for.
enum Order : int64_t {
    kInOrder = 0,  // the oldest, as in a run: replies come in the order of sending, kills
                   // take the oldest active order
    kRandom = 1,   // any: the worst case for the memory caches
};

// N transactions await their reply and N orders are active. A reply for a queued transaction
// moves it to the active orders; then one active order leaves (the oldest, or the new one)
// and a new transaction is filed.
void BM_Reply(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const bool random = state.range(1) == kRandom;
    Bench b;
    std::vector<uint32_t> queued(n);  // a ring, oldest at `oldest`
    uint32_t oldest = 0;
    uint32_t nextId = 1;
    {
        ExclusiveLock lock(b.registry);
        for (uint32_t i = 0; i < n; ++i) {
            b.registry.AddActive(Active(nextId, kOrderBase + nextId));
            ++nextId;
        }
        for (uint32_t i = 0; i < n; ++i) {
            queued[i] = nextId;
            b.registry.AddSent(Sent(nextId++));
        }
    }
    for (auto _ : state) {
        const uint32_t slot = random ? b.Draw(n) : oldest;
        const uint32_t transId = queued[slot];
        b.handler.OnTransactionReply(0, 3, transId, kOrderBase + transId, "placed");
        ExclusiveLock lock(b.registry);
        if (random) {
            b.registry.EraseActiveByOrderNum(kOrderBase + transId);
        } else {
            ActiveOrder order;
            b.registry.PopOldestActive(order);
            oldest = oldest + 1 == n ? 0 : oldest + 1;
        }
        queued[slot] = nextId;
        b.registry.AddSent(Sent(nextId++));
    }
    state.SetItemsProcessed(state.iterations());
}

// N transactions await their reply and N orders are active. An order event reports an active
// order killed, which removes it and its transaction; then a new pair is filed.
void BM_OrderEvent(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const bool random = state.range(1) == kRandom;
    Bench b;
    std::vector<uint32_t> pairs(n);  // TRANS_ID of each pair (order kOrderBase + id); a ring
    uint32_t oldest = 0;
    uint32_t nextId = 1;
    {
        ExclusiveLock lock(b.registry);
        for (uint32_t i = 0; i < n; ++i) {
            pairs[i] = nextId;
            b.registry.AddActive(Active(nextId, kOrderBase + nextId));
            b.registry.AddSent(Sent(nextId));
            ++nextId;
        }
    }
    for (auto _ : state) {
        uint32_t slot = oldest;
        if (random) {
            slot = b.Draw(n);
        } else {
            oldest = oldest + 1 == n ? 0 : oldest + 1;
        }
        const uint32_t transId = pairs[slot];
        b.handler.OnOrderEvent(0, transId, kOrderBase + transId, "TQBR", "SBER", 2);
        ExclusiveLock lock(b.registry);
        pairs[slot] = nextId;
        b.registry.AddActive(Active(nextId, kOrderBase + nextId));
        b.registry.AddSent(Sent(nextId));
        ++nextId;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Reply)->ArgNames({"inflight", "random"})->ArgsProduct({{10, 100000}, {0, 1}});
BENCHMARK(BM_OrderEvent)->ArgNames({"inflight", "random"})->ArgsProduct({{10, 100000}, {0, 1}});

// Prints the usual table, then the ratio of the 100,000 figure to the 10 figure.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
    }
    void PrintRatios() const {
        for (const char* name : {"BM_Reply", "BM_OrderEvent"}) {
            for (const char* random : {"0", "1"}) {
                const std::string prefix = std::string(name) + "/inflight:";
                const std::string suffix = std::string("/random:") + random;
                auto small = times_.find(prefix + "10" + suffix);
                auto large = times_.find(prefix + "100000" + suffix);
                if (small == times_.end() || large == times_.end()) continue;
                std::printf(
                    "%s, %s: %.0f ns (CPU) with 10 in flight, %.0f ns with 100,000: "
                    "ratio %.2f\n",
                    name, *random == '0' ? "oldest first" : "random position", small->second,
                    large->second, large->second / small->second);
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace
}  // namespace strellix

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    strellix::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
