// The report page's table of the runs a merged result was made of.
//
// Thread safety: plain functions on plain values.
#ifndef STRELLIX_APP_REPORT_SOURCES_H_
#define STRELLIX_APP_REPORT_SOURCES_H_

#include <string>

namespace strellix {

struct ResultsData;

// "<h2>Merged runs</h2>" and a table with one row per source (label, host, start in UTC,
// duration, target and achieved rate, sent, errors, placed p50 and p99 in ms); a source that
// started more than a second apart from the others is marked. "" for a result of one run.
std::string SourcesTableHtml(const ResultsData& data);

}  // namespace strellix

#endif  // STRELLIX_APP_REPORT_SOURCES_H_
