// The intended send times of the sending loop: each slice is due a slice after the previous
// one was due, and its sends are due at even shares of it. A send's lateness is measured
// against this, so a loop that falls behind its rate shows every send it owes as late, and a
// burst does not hide that its last sends are late by the time the burst took.
//
// Thread safety: a plain value of the worker thread.
#ifndef STRELLIX_ENGINE_SEND_SCHEDULE_H_
#define STRELLIX_ENGINE_SEND_SCHEDULE_H_

#include <cstdint>

namespace strellix {

class SendSchedule {
public:
    explicit SendSchedule(int64_t sliceUs) : sliceUs_(sliceUs) {}

    // A slice of `count` sends begins at run-clock `nowUs`. It is due one slice after the
    // previous slice was due; the first slice, and the first after Break, is due now.
    void BeginSlice(int64_t nowUs, uint32_t count);
    // A slice went by without sends (pause, or a rate below one send a slice): the next slice
    // starts a fresh schedule instead of owing the sends that were not asked for.
    void Break() { running_ = false; }

    // The intended run-clock time of send `index` (from 0) of the current slice.
    int64_t IntendedUs(uint32_t index) const {
        return dueUs_ + (count_ == 0 ? 0 : static_cast<int64_t>(index) * sliceUs_ / count_);
    }
    int64_t SliceDueUs() const { return dueUs_; }

private:
    int64_t sliceUs_;
    int64_t dueUs_ = 0;
    uint32_t count_ = 0;
    bool running_ = false;
};

}  // namespace strellix

#endif  // STRELLIX_ENGINE_SEND_SCHEDULE_H_
