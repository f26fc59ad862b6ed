// Adding up the per-second series of runs that ran side by side (on several terminals), by
// wall-clock second.
//
// Each row of each run goes to the UTC second that holds its middle, and the rows that meet
// in one second are added: their counts, asked sends, target rates, queues, backlogs, late
// sends and placed histograms (whose percentiles are then read from the sum, so they are the
// percentiles of every placed time of that second); the lateness of the latest send is the
// largest of the rows'. A second keeps the phase its rows share, or kMixed, and knows its
// backlog and late sends only when every row of it did.
//
// Thread safety: plain functions on plain values.
#ifndef STRELLIX_MEASURE_SERIES_MERGE_H_
#define STRELLIX_MEASURE_SERIES_MERGE_H_

#include <cstdint>
#include <map>
#include <vector>

#include "strellix/measure/per_second_series.h"

namespace strellix {

// Adds the runs one after the other, so that only the sum is kept.
class SeriesMerger {
public:
    // Adds the rows of one run whose run-clock 0 was at `startUtcUs` (UTC microseconds since
    // 1970).
    void Add(int64_t startUtcUs, const std::vector<SeriesRow>& rows);
    // One row a wall-clock second in which any run had a row, in time order. A row's endS
    // counts from `originUtcUs` to the end of its second and its spanS is 1; seconds without
    // rows are left out.
    std::vector<SeriesRow> Rows(int64_t originUtcUs) const;

private:
    std::map<int64_t, SeriesRow> seconds_;  // by UTC second
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_SERIES_MERGE_H_
