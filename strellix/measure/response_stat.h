// One statistic of response times, and the duration text a time is shown as.
//
// Thread safety: plain values. The three records of RunStatistics are guarded by timingLock.
#ifndef STRELLIX_MEASURE_RESPONSE_STAT_H_
#define STRELLIX_MEASURE_RESPONSE_STAT_H_

#include <cstdint>
#include <string_view>

namespace strellix {

// A millisecond value as "%02d:%02d.%03d": minutes (not wrapped at 60), seconds,
// milliseconds, each part truncated toward zero. 3,660,000 reads "61:00.000".
class DurationText {
public:
    explicit DurationText(int32_t milliseconds);
    const char* c_str() const { return text_; }
    std::string_view view() const { return text_; }

private:
    char text_[40];
};

// Response times in milliseconds with their minimum, maximum and average.
struct ResponseStat {
    static constexpr int32_t kInitialMin = 86400000;  // 24 hours

    double sum = 0;             // of every time added
    int32_t min = kInitialMin;  // smallest time added
    int32_t max = 0;            // largest time added
    int32_t count = 0;          // times added
    uint32_t minTransId = 0;    // transaction that set min (ties keep the earlier one)
    uint32_t maxTransId = 0;    // transaction that set max
    uint64_t minOrderNum = 0;   // order number given with the time that set min
    uint64_t maxOrderNum = 0;   // order number given with the time that set max

    // sum / count + 0.5, truncated toward zero; 0 while nothing was added.
    int32_t Average() const;

    // Adds one time. The minimum and the maximum (with their transaction and order) change
    // only for a time strictly smaller or larger; the minimum is tested first, so the first
    // time of a fresh record normally sets both, but a first time of 0 sets only the minimum.
    void Add(int32_t responseMs, uint32_t transId, uint64_t orderNum);
};

}  // namespace strellix

#endif  // STRELLIX_MEASURE_RESPONSE_STAT_H_
