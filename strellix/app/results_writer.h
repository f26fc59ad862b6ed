// Writing the results files of a finished run.
//
// Thread safety: call from one thread after FinishRunResults.
#ifndef STRELLIX_APP_RESULTS_WRITER_H_
#define STRELLIX_APP_RESULTS_WRITER_H_

#include <string>
#include <vector>

namespace strellix {

struct ResultsData;

struct ResultsPaths {
    std::string json, csv, report;  // empty: that file is not written
};

// Writes each file named in `paths`. Returns the operator's messages of the files that could
// not be written (empty: all written).
std::vector<std::string> WriteResultsFiles(const ResultsData& data, const ResultsPaths& paths);

// The dialog's results at Stop with write-results=1: results.json, results.csv and
// report.html in the working folder, beside stat.log.
ResultsPaths DialogResultsPaths();

}  // namespace strellix

#endif  // STRELLIX_APP_RESULTS_WRITER_H_
