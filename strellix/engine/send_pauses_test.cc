#include "strellix/engine/send_pauses.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace strellix {
namespace {

constexpr int64_t kSlice = 200000;

// A run's sends as the loop reports them: 'b' a slice begins, 'w' the next send waits until
// `at` on purpose (even pacing), 's' a send at `at`, 'x' a break.
struct Step {
    char what;
    int64_t at;
    int64_t pause;  // expected of an 's'
};

TEST(SendPausesTest, APauseIsTheTimeBeyondWhenTheSendCouldHaveGone) {
    const Step steps[] = {
        {'b', 0, 0},        {'s', 1000, 0},        // the run's first send
        {'s', 1004, 4},                            // back to back: the previous send's cost
        {'s', 9004, 8000},                         // held for 8 ms inside the burst
        {'b', 0, 0},        {'s', 201000, 0},      // a slice after the previous one began
        {'b', 0, 0},        {'s', 413000, 12000},  // the slice began 12 ms late
        {'b', 0, 0},        {'s', 600000, 0},      // a slice begun early owes nothing
        {'s', 600010, 10},  {'w', 650000, 0},
        {'s', 650300, 300},                      // even pacing: from the intended time
        {'w', 640000, 0},   {'s', 650400, 100},  // an intended time already past
        {'x', 0, 0},        {'b', 0, 0},
        {'s', 5000000, 0},  // after a break nothing is owed
        {'b', 0, 0},        {'s', 5200500, 500},
    };
    SendPauses pauses(kSlice);
    for (const Step& step : steps) {
        switch (step.what) {
            case 'b':
                pauses.BeginSlice();
                break;
            case 'w':
                pauses.WaitUntil(step.at);
                break;
            case 'x':
                pauses.Break();
                break;
            case 's':
                EXPECT_EQ(pauses.Sent(step.at), step.pause) << step.at;
                break;
        }
    }
}

}  // namespace
}  // namespace strellix
