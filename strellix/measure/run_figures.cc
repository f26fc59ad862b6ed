/*
 * Turns figure values into display text. Most functions first test for a value that means "nothing
 * yet" and give an empty string, so a reader can pass a published value straight in; RateText has
 * no such case.
 */
#include "strellix/measure/run_figures.h"

#include <cstdio>

namespace strellix {

std::string CountText(int32_t count) {
    if (count == 0) return std::string();
    return std::to_string(static_cast<uint32_t>(count));
}

std::string SentText(int32_t count) {
    if (count == 0) return std::string();
    return std::to_string(count);
}

std::string SpeedText(int64_t count, int64_t ms) {
    if (count == 0) return std::string();
    // Multiplied as a double before dividing: 500 sends in 2000 ms give "250.00".
    const double perSecond =
        ms > 0 ? static_cast<double>(count) * 1000.0 / static_cast<double>(ms) : 0.0;
    char speed[48];
    std::snprintf(speed, sizeof speed, "%.2f", perSecond);
    return speed;
}

std::string AverageText(int32_t count, int32_t averageMs) {
    if (count == 0) return std::string();
    return std::string(DurationText(averageMs).view());
}

std::string MinText(int32_t minMs) {
    if (minMs >= ResponseStat::kInitialMin) return std::string();
    return std::string(DurationText(minMs).view());
}

std::string MaxText(int32_t maxMs) {
    if (maxMs <= 0) return std::string();
    return std::string(DurationText(maxMs).view());
}

std::string RateText(int32_t rate) { return std::to_string(static_cast<uint32_t>(rate)); }

std::string LastSecondText(int64_t rate) {
    // The sentinel lies outside the int32_t range, so a real rate of 0 still shows as "0".
    if (rate == kNoFigure) return std::string();
    return std::to_string(static_cast<int32_t>(rate));
}

}  // namespace strellix
