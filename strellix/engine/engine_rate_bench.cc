// End-to-end figures of the sending loop against the terminal stand-in (talvolink, no
// capacity limit, 1 ms latency), with full tracking: the reply callback, the order feed
// (calc-orders-stat), the order registry, the send-time table and the response statistics.
// The kill approach alternates new orders and kills of the oldest active order
// (send-trans-approach 1, kill-order-percent 100), so the registry stays in a steady state.
//
//   BM_AchievedRate/<rate>: the rate achieved over whole cycles after a warm-up, and its
//     ratio to the target (target: within 1%).
//   BM_Sustained/<rate>: the same at high rates, with the orders queue: its largest reading,
//     and how much its floor (the lowest reading of a second) grew from the first second of
//     the span to the last. Sustained (counter 1): achieved within 1% and a growth of at most
//     1% of the rate. The run at 300,000/s, the target, ends the output with a verdict line.
//   Every run also reports the CPU time of the whole process a send (every thread: the
//   worker, the terminal stand-in's threads, the callbacks) and the busiest thread's share of
//   a core: figures that a loaded machine changes much less than the rates.
//   BM_RecordingCost/<0|1>: the highest sustained rate (the rate achieved at a target the
//     loop cannot reach) with the results recording (latency histograms, send details,
//     per-second series, counts by code) off (0) and on (1), alternating in one process.
//   BM_PeakMemory: a 60-second run at 30,000 a second; the process's peak resident memory.
//     Run it alone (--benchmark_filter=PeakMemory), since the peak is the process's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "strellix/engine/run_context.h"
#include "strellix/engine/run_control.h"
#include "strellix/measure/run_results.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/platform/memory_budget.h"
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

// The folder of this process under the system's temporary folder, so that a run leaves nothing
// where it was started; removed when the benchmarks end.
std::filesystem::path BenchFolder() {
    return std::filesystem::temp_directory_path() /
           ("strellix-engine-bench-" + std::to_string(getpid()));
}

// Writes the settings and the terminal folder into BenchFolder() and loads them as the window
// does when it opens.
void Prepare(RunContext& run, int32_t rate) {
    const std::filesystem::path folder = BenchFolder();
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
    std::string error;
    LoadSettings(true, run.settings, run.link, *run.senders.Current(), error);
    // The window's first load would keep the rate within 1..30000; the engine itself does not.
    run.settings.transPerSecond = rate;
    DialogModel& model = run.model;
    model.SetNumber(control_id::kTransPerSecond, rate);
    model.SetChecked(control_id::kCalcOrdersStat, true);
}

struct RunFigures {
    double achieved = 0;       // transactions a second over the measured span
    size_t queue = 0;          // orders queue at the end of the span
    size_t queueMax = 0;       // the largest orders queue seen during the span
    double queueGrowth = 0;    // the queue's floor in the last second less that of the first
    double cpuUsPerSend = 0;   // CPU time of the whole process (every thread) a send
    double busiestThread = 0;  // CPU time of the busiest thread over the span, 0..1
};

// CPU time (user + system) of every thread of this process now, by thread id.
std::map<std::string, double> ThreadCpuSeconds() {
    std::map<std::string, double> seconds;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The fields after the command name, which is in parentheses and may hold blanks:
        // state is field 3, utime 14 and stime 15.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        double utime = 0;
        double stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stod(field);
            if (i == 15) stime = std::stod(field);
        }
        seconds[task.path().filename().string()] = (utime + stime) / tick;
    }
    return seconds;
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

size_t QueueNow(OrderRegistry& registry) {
    ExclusiveLock lock(registry);
    return registry.SentCount();
}

// Starts a run at `rate`, waits `warmupSeconds`, measures over `seconds`, stops. During the
// span the orders queue is read every 5 ms: its floor (the lowest reading) in each second
// shows what the terminal has not caught up with, whatever the phase of the bursts.
RunFigures Run(int32_t rate, double warmupSeconds, double seconds) {
    InMemoryDialogModel model;
    RunContext run(model, TalvolinkLink(), DefaultMemoryLimit());
    Prepare(run, rate);
    RunControl control(run);
    RunStatistics& stats = run.statistics;
    control.Start();
    std::this_thread::sleep_for(std::chrono::duration<double>(warmupSeconds));
    const int32_t sent0 = stats.sentCount.load();
    const double cpu0 = ProcessCpuSeconds();
    const std::map<std::string, double> threads0 = ThreadCpuSeconds();
    const Clock::time_point t0 = Clock::now();
    RunFigures figures;
    std::vector<size_t> floors;
    size_t floor = SIZE_MAX;
    Clock::time_point secondEnds = t0 + std::chrono::seconds(1);
    const Clock::time_point end =
        t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (Clock::time_point now = t0; now < end; now = Clock::now()) {
        const size_t queue = QueueNow(run.registry);
        figures.queueMax = std::max(figures.queueMax, queue);
        floor = std::min(floor, queue);
        if (now >= secondEnds) {
            floors.push_back(floor);
            floor = SIZE_MAX;
            secondEnds += std::chrono::seconds(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int32_t sent1 = stats.sentCount.load();
    const double cpu1 = ProcessCpuSeconds();
    const std::map<std::string, double> threads1 = ThreadCpuSeconds();
    const Clock::time_point t1 = Clock::now();
    figures.queue = QueueNow(run.registry);
    control.Stop();
    const double span = std::chrono::duration<double>(t1 - t0).count();
    figures.achieved = (sent1 - sent0) / span;
    figures.cpuUsPerSend = sent1 > sent0 ? (cpu1 - cpu0) * 1e6 / (sent1 - sent0) : 0;
    for (const auto& [thread, cpu] : threads1) {
        const auto before = threads0.find(thread);
        const double used = cpu - (before != threads0.end() ? before->second : 0.0);
        figures.busiestThread = std::max(figures.busiestThread, used / span);
    }
    if (floors.size() >= 2) {
        figures.queueGrowth =
            static_cast<double>(floors.back()) - static_cast<double>(floors.front());
    }
    return figures;
}

void Report(benchmark::State& state, int32_t rate, const RunFigures& f) {
    state.counters["achieved_per_s"] = f.achieved;
    state.counters["ratio"] = f.achieved / rate;
    state.counters["queue_end"] = static_cast<double>(f.queue);
    state.counters["queue_max"] = static_cast<double>(f.queueMax);
    state.counters["queue_growth"] = f.queueGrowth;
    state.counters["cpu_us_per_send"] = f.cpuUsPerSend;
    state.counters["busiest_thread"] = f.busiestThread;
}

// Sustained: the achieved rate within 1% of the target, and the queue's floor grew by no
// more than 1% of a second's sends over the span (a terminal that answers 99.9% of what it
// gets adds 0.1% a second).
bool Sustained(int32_t rate, const RunFigures& f) {
    return f.achieved >= 0.99 * rate && f.queueGrowth <= 0.01 * rate;
}

constexpr int32_t kTargetRate = 300000;
std::optional<RunFigures> targetRun;

void BM_AchievedRate(benchmark::State& state) {
    const int32_t rate = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        // Whole cycles: the span covers 20 cycles of about one second.
        const RunFigures f = Run(rate, 2.1, 20.0);
        state.SetIterationTime(20.0);
        Report(state, rate, f);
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
        Report(state, rate, f);
        state.counters["sustained"] = Sustained(rate, f) ? 1 : 0;
        if (rate == kTargetRate) targetRun = f;
    }
}
BENCHMARK(BM_Sustained)
    ->Arg(100000)
    ->Arg(150000)
    ->Arg(200000)
    ->Arg(250000)
    ->Arg(kTargetRate)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_RecordingCost(benchmark::State& state) {
    RunResults::SetRecording(state.range(0) != 0);
    for (auto _ : state) {
        const RunFigures f = Run(400000, 2.1, 10.0);
        state.SetIterationTime(10.0);
        Report(state, 400000, f);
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

// The verdict on the target, when its run was among those made.
void PrintVerdict() {
    if (!targetRun) return;
    const RunFigures& f = *targetRun;
    std::printf(
        "Engine: %d/s attempted, %.0f/s achieved (ratio %.3f), orders queue floor grew by %.0f "
        "over the span (largest queue %zu), %.2f us of CPU a send, busiest thread %.0f%% of a "
        "core; target %d/s sustained with a flat queue: %s\n",
        kTargetRate, f.achieved, f.achieved / kTargetRate, f.queueGrowth, f.queueMax,
        f.cpuUsPerSend, f.busiestThread * 100, kTargetRate,
        Sustained(kTargetRate, f) ? "met" : "MISSED");
}

}  // namespace
}  // namespace strellix

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    strellix::PrintVerdict();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(strellix::BenchFolder(), ignored);
    return 0;
}
