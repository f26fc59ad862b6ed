// Cost of building one NEW_ORDER transaction text: the generator runs once per new order on
// the worker, inside the order registry's lock. Target: 300 ns or less of CPU time a text;
// the last line of the output says whether the run met it.
//   cmake --build --preset default --target build_new_order_bench
//   build/bin/build_new_order_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "strellix/platform/crt_random.h"
#include "strellix/settings/class_info.h"

namespace strellix {

namespace {

ClassInfo ExampleClass() {
    ClassInfo c;
    c.code = "TQBR";
    const char* codes[] = {"SBER", "GAZP", "LKOH", "GMKN", "VTBR", "ROSN", "MGNT", "YNDX"};
    int i = 0;
    for (const char* code : codes) {
        SecurityInfo s;
        s.code = code;
        s.minBuy = 100 + i;
        s.maxBuy = 110 + i;
        s.minSell = 105 + i;
        s.maxSell = 115 + i;
        s.step = 0.01;
        s.scale = 2;
        s.minQty = 1;
        s.maxQty = 100;
        if (i % 2 == 1) {
            s.qtyScale = 2;
            s.qtyStep = 0.25;
        }
        c.securities.push_back(s);
        ++i;
    }
    c.accounts = {"L01-00000F00", "L01-00000F01", "S01-00000F00"};
    c.clientCodes = {"C0001", "C0002", "C0003"};
    return c;
}

void BM_BuildNewOrder(benchmark::State& state) {
    ClassInfo c = ExampleClass();
    strellix::platform::Srand(12345);
    std::string text;
    uint32_t transId = 1;
    for (auto _ : state) {
        c.BuildNewOrder(transId++, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildNewOrder);

constexpr double kTargetNs = 300;

// Prints the usual table, then each run's CPU time a text against the target. CPU time, not
// wall time: on a loaded machine the wall time also counts the other processes' turns.
class TargetReporter : public benchmark::ConsoleReporter {
public:
    TargetReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            worst_ = std::max(worst_, run.GetAdjustedCPUTime());
            ++count_;
        }
    }
    // Returns whether every run met the target.
    bool PrintVerdict() const {
        if (count_ == 0) return true;
        const bool met = worst_ <= kTargetNs;
        std::printf(
            "BuildNewOrder: %.0f ns of CPU time a text (slowest of %d runs); target "
            "%.0f ns or less: %s\n",
            worst_, count_, kTargetNs, met ? "met" : "MISSED");
        return met;
    }

private:
    double worst_ = 0;
    int count_ = 0;
};

}  // namespace
}  // namespace strellix

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    strellix::TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintVerdict();
    benchmark::Shutdown();
    return 0;
}
