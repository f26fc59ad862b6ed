// The pauses of the sending loop: for each send, how long after the moment the loop could
// have sent it the send went out. That moment is the previous send (sends of a slice go out
// back to back), and no earlier than the time the loop waited for on purpose: the slice's
// planned start, a slice after the previous slice began (the loop sleeps the rest of a
// slice), and with even pacing the send's own intended time. Whatever holds a send beyond
// that shows: the previous send call, a lock the loop waited for, the work between slices
// and cycles, a timer that woke late, the machine taking the core away. Lateness, by
// contrast, adds up once the loop has fallen behind; a pause is counted once.
//
// Thread safety: a plain value of the worker thread.
#ifndef STRELLIX_ENGINE_SEND_PAUSES_H_
#define STRELLIX_ENGINE_SEND_PAUSES_H_

#include <cstdint>

namespace strellix {

class SendPauses {
public:
    explicit SendPauses(int64_t sliceUs) : sliceUs_(sliceUs) {}

    // The next send is the first of a slice.
    void BeginSlice() { sliceStart_ = true; }
    // The next send waits on purpose until run-clock `us` (even pacing).
    void WaitUntil(int64_t us) { notBeforeUs_ = us; }
    // A send went out at run-clock `atUs`: its pause in microseconds (0 when it went out as
    // soon as it could, and for the first send of a run or after Break).
    int64_t Sent(int64_t atUs);
    // The loop stopped sending on purpose (a pause, waiting for room in the orders queue,
    // the cancellation after max mode, a slice without sends): the next send starts afresh.
    void Break() { running_ = false; }

private:
    static constexpr int64_t kNone = INT64_MIN;

    int64_t sliceUs_;
    int64_t lastUs_ = 0;        // the previous send
    int64_t sliceBeganUs_ = 0;  // the first send of the current slice
    int64_t notBeforeUs_ = kNone;
    bool sliceStart_ = false;
    bool running_ = false;
};

}  // namespace strellix

#endif  // STRELLIX_ENGINE_SEND_PAUSES_H_
