/*
 * Turns the per-second series into CSV text: a fixed header, then one formatted line per row in
 * stored order.
 */
#include <cstdio>

#include "strellix/app/results_data.h"
#include "strellix/app/results_files.h"

namespace strellix {

std::string ResultsCsv(const ResultsData& d) {
    std::string out =
        "time_s,target_rate,sent,replies,order_events,queue,placed_p50_us,placed_p99_us,errors,"
        "phase\n";
    char line[256];
    for (const SeriesRow& r : d.rows) {
        // The casts give each argument the exact type its conversion expects, which a variadic
        // call does not arrange by itself. The end time keeps three decimals, so 2.0 is written as
        // 2.000.
        std::snprintf(line, sizeof line, "%.3f,%d,%lld,%lld,%lld,%lld,%llu,%llu,%lld,%s\n", r.endS,
                      static_cast<int>(r.targetRate), static_cast<long long>(r.sent),
                      static_cast<long long>(r.replies), static_cast<long long>(r.orderEvents),
                      static_cast<long long>(r.queue),
                      static_cast<unsigned long long>(r.placedP50Us),
                      static_cast<unsigned long long>(r.placedP99Us),
                      static_cast<long long>(r.errors), SeriesPhaseName(r.phase));
        out += line;
    }
    return out;
}

}  // namespace strellix
