/*
 * Moves the send schedule to its next slice.
 */
#include "strellix/engine/send_schedule.h"

namespace strellix {

void SendSchedule::BeginSlice(int64_t nowUs, uint32_t count) {
    // While running, a late nowUs is ignored, keeping lateness visible.
    dueUs_ = running_ ? dueUs_ + sliceUs_ : nowUs;
    count_ = count;
    running_ = true;
}

}  // namespace strellix
