/*
 * Turns the running totals of a run's response times into the intervals of a log. Open sets the
 * time origin; Tick and Finish each gather four totals, and WriteInterval logs what each gained
 * since the previous call, then keeps the totals for the next one. Finish comes last because it
 * closes the writer. While no log is open, Tick and Finish do nothing.
 */
#include "strellix/app/headless_hlog.h"

#include "strellix/measure/run_reading.h"
#include "strellix/measure/run_results.h"
#include "strellix/platform/civil_time.h"

namespace strellix {

namespace {

// Same order as the `now` arrays in Tick and Finish: a name moved here alone would label another
// histogram's times.
const char* const kTagNames[HeadlessHlog::kTags] = {"placed", "error", "placement",
                                                    "placed_intended"};

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

bool HeadlessHlog::Open(const std::string& path, const std::string& comment, std::string& error) {
    start_ = last_ = std::chrono::steady_clock::now();
    return writer_.Open(path, platform::UtcNowUs(), comment, error);
}

void HeadlessHlog::Tick(const RunResults& results) {
    if (!writer_.IsOpen()) return;
    const HistogramCounts now[kTags] = {results.FromSend(TimeKind::kPlaced).Snapshot(),
                                        results.FromSend(TimeKind::kError).Snapshot(),
                                        results.FromSend(TimeKind::kPlacement).Snapshot(),
                                        results.FromIntended(TimeKind::kPlaced).Snapshot()};
    WriteInterval(now);
}

bool HeadlessHlog::Finish(const RunReading& reading, std::string& error) {
    // A run without --hlog never opened the writer; that counts as success, not as a failed write.
    if (!writer_.IsOpen()) return true;
    const auto kind = [](TimeKind k) { return static_cast<int>(k); };
    const HistogramCounts now[kTags] = {reading.fromSend[kind(TimeKind::kPlaced)],
                                        reading.fromSend[kind(TimeKind::kError)],
                                        reading.fromSend[kind(TimeKind::kPlacement)],
                                        reading.fromIntended[kind(TimeKind::kPlaced)]};
    WriteInterval(now);
    return writer_.Close(error);
}

void HeadlessHlog::WriteInterval(const HistogramCounts (&now)[kTags]) {
    // One clock reading serves all the tags and becomes the next start, so intervals leave no gap:
    // calls 1.0 s and 2.5 s after Open give an interval from 1.0 of length 1.5, and the next
    // begins at 2.5.
    const auto time = std::chrono::steady_clock::now();
    const double fromS = Seconds(last_ - start_);
    const double lengthS = Seconds(time - last_);
    for (int tag = 0; tag < kTags; ++tag) {
        writer_.Write(kTagNames[tag], fromS, lengthS, now[tag].Since(previous_[tag]));
        previous_[tag] = now[tag];
    }
    last_ = time;
}

}  // namespace strellix
