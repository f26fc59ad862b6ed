// One result from the results of runs that ran side by side (one per terminal): counts
// added, histograms added (so every percentile of the merged result is the percentile of all
// the runs' times together, within the histogram's 0.4%), the per-second rows added by
// wall-clock second (series_merge.h), and a table of the sources.
//
// Thread safety: plain functions on plain values.
#ifndef STRELLIX_APP_RESULTS_MERGE_H_
#define STRELLIX_APP_RESULTS_MERGE_H_

#include <string>
#include <vector>

#include "strellix/app/results_data.h"

namespace strellix {

struct MergeSource {
    std::string file;  // where it was read from (for the table and the warnings)
    ResultsData data;
};

// Merges `sources` (at least one). The rates are sums of the sources' rates (the terminals
// ran side by side); the run spans from the earliest start to the latest end; settings that
// differ between the sources say so. `warnings` gets one line for each run that is the same
// run as an earlier one (it is counted once) and one when the runs never all ran at the same
// time.
ResultsData MergeResults(const std::vector<MergeSource>& sources,
                         std::vector<std::string>& warnings);

}  // namespace strellix

#endif  // STRELLIX_APP_RESULTS_MERGE_H_
