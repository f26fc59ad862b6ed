// One result from the results of runs that ran side by side (one per terminal): counts
// added, histograms added (so every percentile of the merged result is the percentile of all
// the runs' times together, within the histogram's 0.4%), the per-second rows added by
// wall-clock second (series_merge.h), and a table of the sources.
//
// The rates are sums of the sources' rates (the terminals ran side by side); the merged run
// spans from the earliest start to the latest end; a setting that differs between the
// sources says so. Max mode's capacity, held rate and reply throughput are totals only when
// every source that used max mode found one.
//
// Thread safety: one merger per thread.
#ifndef STRELLIX_APP_RESULTS_MERGE_H_
#define STRELLIX_APP_RESULTS_MERGE_H_

#include <string>
#include <vector>

#include "strellix/app/results_data.h"
#include "strellix/measure/series_merge.h"

namespace strellix {

// Takes the runs one at a time and keeps only their sum and a line for each, so that a merge
// of many long runs needs the memory of one.
class ResultsMerger {
public:
    // Adds the run read from `file`. A run that is the same as one added before (the same
    // label, host, start and end: the same file given twice, or a copy) is not added again:
    // returns false with a line for the operator in `warnings`.
    bool Add(const std::string& file, const ResultsData& run, std::vector<std::string>& warnings);
    // The merged result of the runs added (at least one). `warnings` gets a line when the
    // runs never all ran at the same time.
    ResultsData Result(std::vector<std::string>& warnings) const;

private:
    struct Seen {
        std::string file, label, host;
        int64_t startUtcUs = 0, endUtcUs = 0;
    };
    std::vector<Seen> seen_;
    ResultsData sum_;  // counts, histograms (in the TimeFigures' counts), sources, settings
    std::string earliestStartTime_, latestEndTime_;
    bool everyCapacity_ = true, everyHeld_ = true, everyThroughput_ = true;
    SeriesMerger series_;
};

// Reads each of `files` (results_reading.h) and adds it to `merger`, one at a time. Returns one
// message for each file that cannot be used, naming it; once one could not, the rest are still read
// (so that every unusable file is named) but no more are added.
std::vector<std::string> AddResultsFiles(const std::vector<std::string>& files,
                                         ResultsMerger& merger, std::vector<std::string>& warnings);

struct MergeSource {
    std::string file;
    ResultsData data;
};

// All of `sources` (at least one) through one ResultsMerger.
ResultsData MergeResults(const std::vector<MergeSource>& sources,
                         std::vector<std::string>& warnings);

}  // namespace strellix

#endif  // STRELLIX_APP_RESULTS_MERGE_H_
