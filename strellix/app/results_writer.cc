/*
 * Renders a run's results into up to three files and collects a message for each that fails, so
 * one failure does not keep the others from being written.
 */
#include "strellix/app/results_writer.h"

#include "strellix/app/results_data.h"
#include "strellix/app/results_files.h"

namespace strellix {

std::vector<std::string> WriteResultsFiles(const ResultsData& data, const ResultsPaths& paths) {
    std::vector<std::string> errors;
    const struct {
        const std::string& path;
        // A function rather than finished text, so nothing is rendered for an empty path.
        std::string (*text)(const ResultsData&);
    } files[] = {{paths.json, &ResultsJson}, {paths.csv, &ResultsCsv}, {paths.report, &ReportHtml}};
    for (const auto& file : files) {
        if (file.path.empty()) continue;
        std::string error;
        if (!WriteWholeFile(file.path, file.text(data), error)) errors.push_back(error);
    }
    return errors;
}

ResultsPaths DialogResultsPaths() {
    return ResultsPaths{"results.json", "results.csv", "report.html"};
}

}  // namespace strellix
