// The terminal's book of live orders as it grows to 7 million orders: the longest single
// Add in CPU time of the thread (the code's own time, page faults included, not the time the
// machine's other work took the core away) and the resident memory an order costs. Beside
// it, as the baseline, a hash map from the number to an order with its own copies of the
// codes, as the book was kept before: it rehashes every entry at once when it grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>

#include "talvolink/order_book.h"

namespace talvolink {
namespace {

constexpr std::uint64_t kFirst = 5000000001ull;

double ThreadCpuUs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    long pages = 0;
    long resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? static_cast<double>(resident) * 4096.0 : 0;
}

template <typename AddOne>
void Grow(benchmark::State& state, AddOne add) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const double before = ResidentBytes();
    double worstUs = 0;
    double worstAt = 0;
    const double start = ThreadCpuUs();
    for (std::uint32_t i = 0; i < count; ++i) {
        const double t0 = ThreadCpuUs();
        add(i);
        const double us = ThreadCpuUs() - t0;
        if (us > worstUs) {
            worstUs = us;
            worstAt = i + 1;
        }
    }
    state.counters["worst_add_us"] = worstUs;
    state.counters["worst_at_orders"] = worstAt;
    state.counters["mean_add_us"] = (ThreadCpuUs() - start) / count;
    state.counters["resident_per_order"] = (ResidentBytes() - before) / count;
}

void BM_BookGrowth(benchmark::State& state) {
    for (auto _ : state) {
        auto book = std::make_unique<OrderBook>(kFirst);
        const std::uint32_t instrument = book->Instrument("TQBR", "SBER");
        OrderBook::Order order;
        order.instrument = instrument;
        order.price = 250.5;
        order.quantity = 3;
        Grow(state, [&](std::uint32_t i) {
            order.transId = i;
            book->Add(order);
        });
    }
}
BENCHMARK(BM_BookGrowth)->Arg(7000000)->Iterations(1)->Unit(benchmark::kMillisecond);

struct MapOrder {
    std::uint32_t transId;
    std::string classCode;
    std::string securityCode;
    double price;
    double quantity;
    bool isSell;
    OrderBook::Clock::time_point lastDue;
};

void BM_HashMapBaseline(benchmark::State& state) {
    for (auto _ : state) {
        auto map = std::make_unique<std::unordered_map<std::uint64_t, MapOrder>>();
        Grow(state, [&](std::uint32_t i) {
            map->emplace(kFirst + i, MapOrder{i, "TQBR", "SBER", 250.5, 3, false, {}});
        });
    }
}
BENCHMARK(BM_HashMapBaseline)->Arg(7000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvolink

BENCHMARK_MAIN();
