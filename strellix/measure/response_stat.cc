/*
 * Writes millisecond times as text and keeps a running sum, minimum and maximum, from which the
 * average is worked out only when asked for.
 */
#include "strellix/measure/response_stat.h"

#include <cstdio>

namespace strellix {

DurationText::DurationText(int32_t milliseconds) {
    // Minutes fit two digits only below this limit: 5,999,999 gives "99:59.999" here, while
    // 6,000,000 needs the format below.
    if (milliseconds >= 0 && milliseconds < 100 * 60000) {
        // "MM:SS.mmm" digit by digit: a text for every reply and placement; the bytes are those
        // of the format below.
        const int minutes = milliseconds / 60000;
        const int seconds = (milliseconds / 1000) % 60;
        const int ms = milliseconds % 1000;
        text_[0] = static_cast<char>('0' + minutes / 10);
        text_[1] = static_cast<char>('0' + minutes % 10);
        text_[2] = ':';
        text_[3] = static_cast<char>('0' + seconds / 10);
        text_[4] = static_cast<char>('0' + seconds % 10);
        text_[5] = '.';
        text_[6] = static_cast<char>('0' + ms / 100);
        text_[7] = static_cast<char>('0' + ms / 10 % 10);
        text_[8] = static_cast<char>('0' + ms % 10);
        text_[9] = '\0';
        return;
    }
    // For negative times each part carries its own sign: -60001 gives "-1:00.-01".
    std::snprintf(text_, sizeof text_, "%02d:%02d.%03d", static_cast<int>(milliseconds / 60000),
                  static_cast<int>((milliseconds / 1000) % 60),
                  static_cast<int>(milliseconds % 1000));
}

int32_t ResponseStat::Average() const {
    if (count == 0) return 0;
    // The cast truncates, so adding 0.5 rounds to nearest: 200 / 3 = 66.67 becomes 67.
    return static_cast<int32_t>(sum / count + 0.5);
}

void ResponseStat::Add(int32_t responseMs, uint32_t transId, uint64_t orderNum) {
    count += 1;
    sum += responseMs;
    // Strict comparison keeps the earlier transaction on a tie.
    if (responseMs < min) {
        min = responseMs;
        minOrderNum = orderNum;
        minTransId = transId;
    }
    if (responseMs > max) {
        max = responseMs;
        maxOrderNum = orderNum;
        maxTransId = transId;
    }
}

}  // namespace strellix
