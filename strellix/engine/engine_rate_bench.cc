// End-to-end figures of the sending loop against the terminal stand-in (talvolink, no
// capacity limit, 1 ms latency), with full tracking: the reply callback, the order feed
// (calc-orders-stat), the order registry, the send-time table and the response statistics.
// The kill approach alternates new orders and kills of the oldest active order
// (send-trans-approach 1, kill-order-percent 100), so the registry stays in a steady state.
//
//   BM_AchievedRate/<rate>: the rate achieved over whole cycles after a warm-up, and its
//     ratio to the target (target: within 1%).
//   BM_Sustained/<rate>: the same at high rates, with the orders queue at the end (a queue
//     that stays small shows that the terminal and the callbacks keep up).
//   BM_RecordingCost/<0|1>: the highest sustained rate (the rate achieved at a target the
//     loop cannot reach) with the results recording (latency histograms, send details,
//     per-second series, counts by code) off (0) and on (1), alternating in one process.
//   BM_PeakMemory: a 60-second run at 30,000 a second; the process's peak resident memory.
//     Run it alone (--benchmark_filter=PeakMemory), since the peak is the process's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "strellix/engine/run_control.h"
#include "strellix/measure/run_results.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/settings/load_settings.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_path.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/terminal/talvolink_terminal_link.h"
#include "strellix/terminal/terminal_link.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {
namespace {

using Clock = std::chrono::steady_clock;

// Writes the settings and the terminal folder into engine_bench/ and loads them as the window
// does when it opens.
void Prepare(int32_t rate) {
    const std::filesystem::path folder = std::filesystem::absolute("engine_bench");
    std::filesystem::create_directories(folder / "terminal");
    std::ofstream(folder / "terminal" / "talvolink.ini", std::ios::trunc)
        << "[terminal]\ncapacity=0\nlatency-ms=1\n";
    const std::filesystem::path settings = folder / "settings.ini";
    std::ofstream(settings, std::ios::trunc)
        << "[GENERAL]\nTALVO=" << (folder / "terminal").string() << "\ntrans-per-second=" << rate
        << "\nkill-order-percent=100\nsend-trans-approach=1\ncalc-orders-stat=1\n"
           "write-log=0\nwrite-transactions-to-log=0\nwrite-orders-to-log=0\n"
           "[CLASSES]\nc=TQBR|SPBFUT\n[TQBR]\nSECS=SBER|GAZP\nACCOUNT=L01-00000F00\n"
           "CLIENT_CODE=C1|C2\nMIN_QTY=1\nMAX_QTY=100\n[TQBR_SBER]\nSCALE=2\nMIN_BUY=250\n"
           "MAX_BUY=260\nMIN_SELL=270\nMAX_SELL=280\nSTEP=0,01\n[TQBR_GAZP]\nSCALE=2\n"
           "MIN_BUY=120\nMAX_BUY=125\nMIN_SELL=135\nMAX_SELL=140\nSTEP=0,01\n[SPBFUT]\n"
           "SECS=RIZ5\nACCOUNT=SPBFUT00A01\nMIN_QTY=1\nMAX_QTY=20\n[SPBFUT_RIZ5]\nSCALE=0\n"
           "MIN_BUY=105000\nMAX_BUY=106000\nMIN_SELL=108000\nMAX_SELL=109000\nSTEP=10\n";
    std::filesystem::current_path(folder);
    SetSettingsPathOverride(settings.string());
    SetTerminalLink(&TalvolinkLink());
    GlobalSettings().Reset();
    std::string error;
    LoadSettings(true, *CurrentSender(), error);
    // The window's first load would keep the rate within 1..30000; the engine itself does not.
    GlobalSettings().transPerSecond = rate;
    DialogModel& model = MainDialogModel();
    model.SetNumber(control_id::kTransPerSecond, rate);
    model.SetChecked(control_id::kCalcOrdersStat, true);
}

struct RunFigures {
    double achieved = 0;  // transactions a second over the measured span
    size_t queue = 0;     // orders queue at the end of the span
};

// Starts a run at `rate`, waits `warmupSeconds`, measures over `seconds`, stops.
RunFigures Run(int32_t rate, double warmupSeconds, double seconds) {
    Prepare(rate);
    RunControl control;
    RunStatistics& stats = GlobalRunStatistics();
    control.Start();
    std::this_thread::sleep_for(std::chrono::duration<double>(warmupSeconds));
    const int32_t sent0 = stats.sentCount.load();
    const Clock::time_point t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const int32_t sent1 = stats.sentCount.load();
    const Clock::time_point t1 = Clock::now();
    RunFigures figures;
    {
        ExclusiveLock lock(GlobalOrderRegistry());
        figures.queue = GlobalOrderRegistry().SentCount();
    }
    control.Stop();
    figures.achieved = (sent1 - sent0) / std::chrono::duration<double>(t1 - t0).count();
    return figures;
}

void BM_AchievedRate(benchmark::State& state) {
    const int32_t rate = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        // Whole cycles: the span covers 20 cycles of about one second.
        const RunFigures f = Run(rate, 2.1, 20.0);
        state.SetIterationTime(20.0);
        state.counters["achieved_per_s"] = f.achieved;
        state.counters["ratio"] = f.achieved / rate;
        state.counters["queue_end"] = static_cast<double>(f.queue);
    }
}
BENCHMARK(BM_AchievedRate)
    ->Arg(1000)
    ->Arg(30000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_Sustained(benchmark::State& state) {
    const int32_t rate = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        const RunFigures f = Run(rate, 2.1, 10.0);
        state.SetIterationTime(10.0);
        state.counters["achieved_per_s"] = f.achieved;
        state.counters["ratio"] = f.achieved / rate;
        state.counters["queue_end"] = static_cast<double>(f.queue);
    }
}
BENCHMARK(BM_Sustained)
    ->Arg(100000)
    ->Arg(150000)
    ->Arg(200000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_RecordingCost(benchmark::State& state) {
    RunResults::SetRecording(state.range(0) != 0);
    for (auto _ : state) {
        const RunFigures f = Run(400000, 2.1, 10.0);
        state.SetIterationTime(10.0);
        state.counters["achieved_per_s"] = f.achieved;
        state.counters["queue_end"] = static_cast<double>(f.queue);
    }
    RunResults::SetRecording(true);
}
BENCHMARK(BM_RecordingCost)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_PeakMemory(benchmark::State& state) {
    for (auto _ : state) {
        const RunFigures f = Run(30000, 0.0, 60.0);
        state.SetIterationTime(60.0);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["achieved_per_s"] = f.achieved;
        state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace strellix

BENCHMARK_MAIN();
