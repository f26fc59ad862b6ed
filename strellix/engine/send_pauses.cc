#include "strellix/engine/send_pauses.h"

#include <algorithm>

namespace strellix {

int64_t SendPauses::Sent(int64_t atUs) {
    int64_t pause = 0;
    if (running_) {
        int64_t could = lastUs_;
        if (sliceStart_) could = std::max(could, sliceBeganUs_ + sliceUs_);
        if (notBeforeUs_ != kNone) could = std::max(could, notBeforeUs_);
        pause = std::max<int64_t>(0, atUs - could);
    }
    if (sliceStart_ || !running_) sliceBeganUs_ = atUs;
    lastUs_ = atUs;
    notBeforeUs_ = kNone;
    sliceStart_ = false;
    running_ = true;
    return pause;
}

}  // namespace strellix
