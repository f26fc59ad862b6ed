// Reading a results file back (the JSON of results_json.cc with the keys of
// results_format.h), for merging. Only files of this program's results format with the
// histograms are read; anything else is refused with the reason.
//
// Thread safety: plain functions on plain values.
#ifndef STRELLIX_APP_RESULTS_READING_H_
#define STRELLIX_APP_RESULTS_READING_H_

#include <string>
#include <string_view>

namespace strellix {

struct ResultsData;

// Parses a results file's text into `data`: the figures, every histogram (the times are
// made again from them) and the per-second rows with their placed histograms. Returns false
// with `error` saying why the text cannot be used: not JSON or cut short (with the line and
// column), not a results file, a results file without histograms (written before they were
// kept), a newer results format, another histogram layout, or figures that disagree with
// their histograms (the file was edited).
bool ParseResultsJson(std::string_view text, ResultsData& data, std::string& error);

// Reads the file at `path` and parses it; the error names the file.
bool ReadResultsFile(const std::string& path, ResultsData& data, std::string& error);

}  // namespace strellix

#endif  // STRELLIX_APP_RESULTS_READING_H_
