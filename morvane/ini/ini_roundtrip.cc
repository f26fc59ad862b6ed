// Reads an INI file into its image and writes it back, timing both steps.
//   ini_roundtrip INPUT OUTPUT [RUNS]
// Prints one line of key=value figures: the best read and write times in seconds over RUNS
// runs (default 3), their sum, the number of sections and parameters, and the peak resident
// memory of the process in KiB.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "morvane/ini/ini_file_image.h"
#include "morvane/ini/ini_reader.h"
#include "morvane/ini/ini_writer.h"

namespace morvane {
namespace {

int RoundTrip(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    using Clock = std::chrono::steady_clock;
    double bestRead = 1e9, bestWrite = 1e9, bestTotal = 1e9;
    std::size_t sections = 0, parameters = 0;
    try {
        for (int run = 0; run < runs; ++run) {
            IniFileImage image;
            const auto start = Clock::now();
            ReadIniFile(image, argv[1]);
            const auto read = Clock::now();
            WriteIniFile(image, argv[2]);
            const auto written = Clock::now();
            const double r = std::chrono::duration<double>(read - start).count();
            const double w = std::chrono::duration<double>(written - read).count();
            if (r < bestRead) bestRead = r;
            if (w < bestWrite) bestWrite = w;
            if (r + w < bestTotal) bestTotal = r + w;
            sections = image.sections.size();
            parameters = 0;
            for (const auto& entry : image.sections) parameters += entry.second->parameters.size();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "read_s=%.3f write_s=%.3f total_s=%.3f sections=%zu parameters=%zu peak_rss_kib=%ld\n",
        bestRead, bestWrite, bestTotal, sections, parameters, usage.ru_maxrss);
    return 0;
}

}  // namespace
}  // namespace morvane

int main(int argc, char** argv) { return morvane::RoundTrip(argc, argv); }
