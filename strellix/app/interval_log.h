// The interval histogram log: a text file of histograms, one line per interval and tag, each
// histogram compressed (zlib) and in base64, as the common log processors, analyzers and
// plotters of latency histograms read it (log format version 1.3, histograms in the V2
// compressed encoding).
//
// The histograms keep this program's layout (latency_histogram.h), which is the layout of
// such a histogram with 2 significant digits, lowest value 1 and highest 2^32 - 1: their
// counters map one to one. Values are microseconds; the interval's maximum on each line is in
// milliseconds.
//
// Thread safety: one writer per thread.
#ifndef STRELLIX_APP_INTERVAL_LOG_H_
#define STRELLIX_APP_INTERVAL_LOG_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace strellix {

class HistogramCounts;

// The histogram in the V2 compressed encoding: cookie, length, zlib stream of the
// uncompressed encoding (header and zigzag LEB128 counts, runs of zeros as one negative).
std::string CompressedHistogram(const HistogramCounts& histogram);

// Standard base64 with padding.
std::string Base64(std::string_view bytes);

class IntervalLogWriter {
public:
    IntervalLogWriter() = default;
    IntervalLogWriter(const IntervalLogWriter&) = delete;
    IntervalLogWriter& operator=(const IntervalLogWriter&) = delete;
    ~IntervalLogWriter();

    // Creates `path` (replacing it) and writes the header: the start (UTC microseconds since
    // 1970, also the base of the intervals' times) and `comment` as a comment line. False with
    // `error` when the file cannot be created.
    bool Open(const std::string& path, int64_t startUtcUs, const std::string& comment,
              std::string& error);
    bool IsOpen() const { return file_ != nullptr; }
    // One line: the histogram of `tag` (no commas or blanks) for the interval from `fromS`
    // seconds after the start, `lengthS` long.
    void Write(const std::string& tag, double fromS, double lengthS,
               const HistogramCounts& histogram);
    // Flushes and closes; false with `error` when something could not be written.
    bool Close(std::string& error);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    bool failed_ = false;
};

}  // namespace strellix

#endif  // STRELLIX_APP_INTERVAL_LOG_H_
