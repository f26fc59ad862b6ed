#include "strellix/measure/response_stat.h"

#include <cstdio>
#include <cstring>

#include "strellix/ui/dialog_model.h"

namespace strellix {

DurationText::DurationText(int32_t milliseconds) {
    std::snprintf(text_, sizeof text_, "%02d:%02d.%03d", static_cast<int>(milliseconds / 60000),
                  static_cast<int>((milliseconds / 1000) % 60),
                  static_cast<int>(milliseconds % 1000));
}

void ControlTexts::Set(int controlId, std::string_view text) {
    if (count_ >= kMaxEntries) return;
    Entry& e = entries_[count_++];
    e.id = controlId;
    const size_t n = text.size() < static_cast<size_t>(kMaxText) ? text.size() : kMaxText;
    std::memcpy(e.text, text.data(), n);
    e.text[n] = '\0';
}

void ControlTexts::WriteTo(DialogModel& model) const {
    for (int i = 0; i < count_; ++i) model.SetText(entries_[i].id, entries_[i].text);
}

int32_t ResponseStat::Average() const {
    if (count == 0) return 0;
    return static_cast<int32_t>(sum / count + 0.5);
}

void ResponseStat::Add(int32_t responseMs, uint32_t transId, uint64_t orderNum, int avgControl,
                       int minControl, int maxControl, ControlTexts& texts) {
    count += 1;
    sum += responseMs;
    texts.Set(avgControl, DurationText(Average()).view());
    if (responseMs < min) {
        min = responseMs;
        minOrderNum = orderNum;
        minTransId = transId;
        texts.Set(minControl, DurationText(responseMs).view());
    }
    if (responseMs > max) {
        max = responseMs;
        maxOrderNum = orderNum;
        maxTransId = transId;
        texts.Set(maxControl, DurationText(responseMs).view());
    }
}

}  // namespace strellix
