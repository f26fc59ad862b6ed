// The size of the results JSON of a one-hour run at 30,000/s, and the time a merge of 100
// such results takes as the merge command does it (reading every file, adding it, making the
// merged result).
//
//   cmake --build --preset default --target results_merge_bench
//   build/bin/results_merge_bench
//
// The placed times of the synthetic run: 30,000 a second, 0.8 ms plus an exponential spread
// with a mean of 0.7 ms and a tail to tens of ms (about 400 non-empty buckets a second, more
// than the stand-in's answers fill). The 100 files (about 700 MB) are written to a folder
// under the system's temporary folder and removed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "strellix/app/results_data.h"
#include "strellix/app/results_files.h"
#include "strellix/app/results_merge.h"

namespace strellix {
namespace {

constexpr int kSeconds = 3600;
constexpr int kRate = 30000;
constexpr int kFiles = 100;
constexpr int64_t kStartUtcUs = 1'800'000'000'000'000;
const char kLabel[] = "source-000";

// A deterministic generator of values in [0, 1).
class Uniform {
public:
    double Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

private:
    uint64_t state_ = 42;
};

ResultsData HourRun() {
    ResultsData d;
    d.version = "bench";
    d.settings = {{"trans-per-second", std::to_string(kRate)}, {"pacing", "even"}};
    d.label = kLabel;
    d.host = "bench-host";
    d.startUtcUs = kStartUtcUs;
    d.endUtcUs = kStartUtcUs + int64_t{kSeconds} * 1000000;
    d.durationS = d.sendingS = kSeconds;
    d.targetRate = d.achievedRate = kRate;
    d.askedSends = d.sent = d.received = d.placed = int64_t{kSeconds} * kRate;
    d.replyCodes = {{3, static_cast<uint64_t>(d.received)}};
    Uniform uniform;
    HistogramCounts placed, intended;
    for (int s = 1; s <= kSeconds; ++s) {
        HistogramCounts second;
        for (int i = 0; i < kRate; ++i) {
            const double spread = -700.0 * std::log(1.0 - uniform.Next());
            const uint64_t us = 800 + static_cast<uint64_t>(spread);
            second.Add(us);
            intended.Add(us + (i % 64 == 0 ? 900 : 0));
        }
        placed.Merge(second);
        SeriesRow row;
        row.endS = s;
        row.spanS = 1;
        row.asked = row.sent = row.replies = row.orderEvents = kRate;
        row.targetRate = kRate;
        row.queue = 30;
        row.placed = SparseHistogram::Of(second);
        row.placedCount = second.Count();
        row.placedP50Us = second.Percentile(50);
        row.placedP99Us = second.Percentile(99);
        d.rows.push_back(row);
    }
    d.placedTime = d.placementTime = TimeFigures::From(placed);
    d.placedIntended = d.placementIntended = TimeFigures::From(intended);
    return d;
}

std::filesystem::path Folder() {
    return std::filesystem::temp_directory_path() / "strellix_results_merge_bench";
}

std::vector<std::string>& Files() {
    static std::vector<std::string> files;
    return files;
}

// Writes the 100 files once: the same hour, each under its own label and a start 10 ms later.
void WriteFiles(benchmark::State& state) {
    if (!Files().empty()) return;
    const std::string text = ResultsJson(HourRun());
    state.counters["json_MB"] = static_cast<double>(text.size()) / 1e6;
    std::filesystem::create_directories(Folder());
    const std::string startText = std::to_string(kStartUtcUs);
    for (int i = 0; i < kFiles; ++i) {
        std::string copy = text;
        char label[16];
        std::snprintf(label, sizeof label, "source-%03d", i);
        copy.replace(copy.find(kLabel), sizeof kLabel - 1, label);
        const std::string start = std::to_string(kStartUtcUs + i * 10000);
        copy.replace(copy.find("\"start_utc_us\": " + startText) + 16, startText.size(), start);
        const std::string path = (Folder() / (std::string(label) + ".json")).string();
        std::string error;
        if (!WriteWholeFile(path, copy, error)) state.SkipWithError(error.c_str());
        Files().push_back(path);
    }
}

void BM_HourJson(benchmark::State& state) {
    const ResultsData run = HourRun();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = ResultsJson(run);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["json_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["within_10MB"] = bytes <= 10'000'000 ? 1 : 0;
}
BENCHMARK(BM_HourJson)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MergeHundredHours(benchmark::State& state) {
    WriteFiles(state);
    int64_t sent = 0;
    for (auto _ : state) {
        ResultsMerger merger;
        std::vector<std::string> warnings;
        const std::vector<std::string> errors = AddResultsFiles(Files(), merger, warnings);
        if (!errors.empty()) {
            state.SkipWithError(errors.front().c_str());
            return;
        }
        const ResultsData merged = merger.Result(warnings);
        sent = merged.sent;
        benchmark::DoNotOptimize(merged.placedTime.p99Us);
    }
    state.counters["merged_sent"] = static_cast<double>(sent);
    state.counters["files"] = kFiles;
}
BENCHMARK(BM_MergeHundredHours)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
}  // namespace strellix

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(strellix::Folder(), ignored);
    return 0;
}
