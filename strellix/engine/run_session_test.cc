#include "strellix/engine/run_session.h"

#include <gtest/gtest.h>

#include <thread>

#include "strellix/engine/engine_test_support.h"

namespace strellix {
namespace {

// A run that ends by itself: whoever sees it inactive reads the error it ended with (the
// headless front end reports the reason as soon as the run reads as ended), and a wait for
// the worker's finish finds the run inactive (run control ends the run on that wait).
TEST(RunSessionTest, ARunSeenEndedHasItsErrorAndAFinishedOneIsInactive) {
    for (int i = 0; i < 200; ++i) {
        RunSession session(nullptr);
        std::thread worker([&] { session.Finish("the terminal is offline"); });
        ASSERT_TRUE(engine_test::WaitFor([&] { return !session.IsActive(); }, 60000));
        EXPECT_EQ(session.Error(), "the terminal is offline");
        worker.join();
    }
    RunSession session(nullptr);
    std::thread worker([&] { session.Finish(""); });
    ASSERT_TRUE(session.WaitFinished(60000));
    EXPECT_FALSE(session.IsActive());
    worker.join();
}

// The parts below the engine see the run as a RunSignal: a change made through it after a
// library call runs until the run is given up, and never after.
TEST(RunSessionTest, ChangesThroughTheRunSignalStopOnceTheRunIsAbandoned) {
    RunSession session(nullptr);
    RunSignal& run = session;
    int changes = 0;
    EXPECT_TRUE(run.ChangeIfCurrent([&] { ++changes; }));
    session.Stop();
    EXPECT_TRUE(run.ChangeIfCurrent([&] { ++changes; }));  // stopped, not yet given up
    session.Abandon();
    EXPECT_FALSE(run.ChangeIfCurrent([&] { ++changes; }));
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace strellix
