#include <cstdio>

#include "strellix/app/results_data.h"
#include "strellix/app/results_files.h"

namespace strellix {

std::string ResultsCsv(const ResultsData& d) {
    // The columns after phase came later: they stay at the end, so that a reader that takes
    // the columns by their place keeps working. A figure the row does not know is empty.
    std::string out =
        "time_s,target_rate,sent,replies,order_events,queue,placed_p50_us,placed_p99_us,errors,"
        "phase,backlog,late_sends,late_max_us\n";
    char line[320];
    for (const SeriesRow& r : d.rows) {
        std::snprintf(line, sizeof line, "%.3f,%d,%lld,%lld,%lld,%lld,%llu,%llu,%lld,%s,", r.endS,
                      static_cast<int>(r.targetRate), static_cast<long long>(r.sent),
                      static_cast<long long>(r.replies), static_cast<long long>(r.orderEvents),
                      static_cast<long long>(r.queue),
                      static_cast<unsigned long long>(r.placedP50Us),
                      static_cast<unsigned long long>(r.placedP99Us),
                      static_cast<long long>(r.errors), SeriesPhaseName(r.phase));
        out += line;
        if (r.backlogKnown) {
            std::snprintf(line, sizeof line, "%.2f", r.backlog);
            out += line;
        }
        out += ',';
        if (r.lateKnown) {
            std::snprintf(line, sizeof line, "%lld,%llu", static_cast<long long>(r.lateSends),
                          static_cast<unsigned long long>(r.lateMaxUs));
            out += line;
        } else {
            out += ',';
        }
        out += '\n';
    }
    return out;
}

}  // namespace strellix
