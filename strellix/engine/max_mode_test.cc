#include "strellix/engine/max_mode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "strellix/measure/event_journal.h"
#include "strellix/settings/settings_block.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {
namespace {

TEST(IncrementForRateTest, TakesTheEntryWithTheGreatestRateNotAbove) {
    const std::map<int32_t, int32_t> table = {{0, 10}, {500, 50}};
    // With no entry at rate 0, a rate of 99 has nothing at or below it, which is the case where
    // the lookup falls back to the first entry.
    const std::map<int32_t, int32_t> noZero = {{100, 5}, {1000, 20}};
    struct Case {
        const std::map<int32_t, int32_t>* table;
        int32_t rate;
        int32_t increment;
    };
    const std::map<int32_t, int32_t> empty;
    const Case cases[] = {
        {&table, 0, 10},    {&table, 499, 10},   {&table, 500, 50},
        {&table, 9000, 50},  // above every rate: the last entry
        {&noZero, 99, 5},    // below the smallest rate: the first entry
        {&noZero, 100, 5},  {&noZero, 1500, 20}, {&empty, 300, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IncrementForRate(*c.table, c.rate), c.increment) << "rate " << c.rate;
    }
}

// The hold's time source, in milliseconds: the fixture's stopwatch gets it with 1000 ticks to the
// second, so adding 2999 means 2.999 s. It stands still unless a test moves it.
std::atomic<int64_t> fakeMs{0};
int64_t FakeCounter() { return fakeMs.load(); }

class MaxModeStateTest : public ::testing::Test {
protected:
    // The counter outlives the fixture, so a value left by an earlier test is cleared here.
    MaxModeStateTest() { fakeMs = 0; }

    // The application messages posted since the last call (code of each).
    std::vector<int> TakeAppMessages() {
        std::vector<int> codes;
        // Empties the whole queue and drops notifications of other kinds, so a later call sees
        // just what was posted after this one.
        while (std::optional<Notification> n = model_.TakeNotification()) {
            if (n->kind == Notification::Kind::kAppMessage) codes.push_back(n->code);
        }
        return codes;
    }

    // The order of these members matters: the journal is built from the model and the settings'
    // time shift, and the state from all three, so the state must come last. It is then also
    // destroyed first, while the objects it refers to still exist.
    SettingsBlock settings_;
    InMemoryDialogModel model_;
    EventJournal journal_{model_, ShiftedClock(settings_.timeShift), "max_mode_test_strellix.log"};
    MaxModeState state_{settings_, model_, journal_, Stopwatch(&FakeCounter, 1000)};
};

// The loop computes a step, and MAX may be unchecked before it is stored: the step must not
// replace the rate from before max mode, nor reach a max mode switched on since.
TEST_F(MaxModeStateTest, AStepAppliesOnlyToTheMaxModeItWasComputedIn) {
    const uint64_t first = state_.SwitchOn(120);
    int lines = 0;
    const auto line = [&] { ++lines; };
    EXPECT_TRUE(state_.ApplyStep(first, 170, line));
    EXPECT_EQ(settings_.transPerSecond.load(), 170);
    EXPECT_EQ(model_.Text(control_id::kTransPerSecond), "170");
    EXPECT_EQ(lines, 1);

    ASSERT_TRUE(state_.End(0, true));
    EXPECT_FALSE(state_.ApplyStep(first, 220, line));
    EXPECT_EQ(settings_.transPerSecond.load(), 120);
    EXPECT_EQ(model_.Text(control_id::kTransPerSecond), "120");
    EXPECT_EQ(lines, 1);

    const uint64_t second = state_.SwitchOn(120);
    EXPECT_FALSE(state_.ApplyStep(first, 220, line));
    EXPECT_EQ(settings_.transPerSecond.load(), 120);
    EXPECT_TRUE(state_.ApplyStep(second, 170, line));
    EXPECT_EQ(settings_.transPerSecond.load(), 170);
    EXPECT_EQ(lines, 2);
}

TEST_F(MaxModeStateTest, SearchEndsWhenTheQueueReachesTheLimitThenHoldsForTheDuration) {
    state_.SwitchOn(120);
    EXPECT_TRUE(state_.On());
    EXPECT_TRUE(state_.Searching());

    // max-limit 50 with a rate of 400: the limit is 200 transactions waiting.
    MaxModeState::CheckResult check = state_.Check(199, 400, 50, 3);
    EXPECT_FALSE(check.limitReached);
    EXPECT_TRUE(check.stepAllowed);
    EXPECT_TRUE(TakeAppMessages().empty());

    // A queue equal to the limit counts as reached: 200 >= 400 * 50 / 100. The check that ends the
    // search allows no further rate step.
    check = state_.Check(200, 400, 50, 3);
    EXPECT_TRUE(check.limitReached);
    EXPECT_FALSE(check.stepAllowed);
    EXPECT_FALSE(check.holdComplete);
    EXPECT_FALSE(state_.Searching());
    // A status line before and after the search ended, then the capacity report.
    EXPECT_EQ(TakeAppMessages(),
              (std::vector<int>{app_message::kStatusLine, app_message::kStatusLine,
                                app_message::kCapacityReportDue}));

    // Holding: whatever the queue, no step, until three seconds are held.
    fakeMs += 2999;
    check = state_.Check(0, 400, 50, 3);
    EXPECT_FALSE(check.stepAllowed);
    EXPECT_FALSE(check.holdComplete);
    // 2999 ms read as 2 whole seconds, and the one millisecond added next completes the 3 seconds,
    // so the fraction is kept between checks.
    EXPECT_EQ(state_.HeldSeconds(), 2);
    fakeMs += 1;
    check = state_.Check(0, 400, 50, 3);
    EXPECT_TRUE(check.holdComplete);
    EXPECT_TRUE(TakeAppMessages().empty());
}

TEST_F(MaxModeStateTest, HeldTimeIsTheTimeSpentNotWholeSecondsPerCycle) {
    state_.SwitchOn(100);
    // The limit is 10 * 50 / 100 = 5 and the queue is 10, so the hold starts at counter 0. The
    // duration of 60 s keeps it from completing during the test.
    state_.Check(10, 10, 50, 60);  // limit reached at once
    // Cycles of 1.9 s: cutting each lap to whole seconds would count 1 a cycle.
    for (int cycle = 1; cycle <= 3; ++cycle) {
        fakeMs += 1900;
        state_.Check(10, 10, 50, 60);
    }
    // 3 * 1.9 s = 5.7 s, read as 5; a sum of laps cut to whole seconds would give 3.
    EXPECT_EQ(state_.HeldSeconds(), 5);
}

TEST_F(MaxModeStateTest, ALimitOfZeroIsReachedAtOnceAndADurationOfZeroEndsTheHold) {
    state_.SwitchOn(100);
    // A queue of 0 meets a limit of 0, and 0 held seconds meet a duration of 0, so one check both
    // ends the search and completes the hold.
    const MaxModeState::CheckResult check = state_.Check(0, 100, 0, 0);
    EXPECT_TRUE(check.limitReached);
    EXPECT_TRUE(check.holdComplete);
    EXPECT_TRUE(state_.CapacityReportText().empty());  // no samples
}

TEST_F(MaxModeStateTest, OffModeAllowsStepsAndRecordsNothing) {
    // There is no SwitchOn here. The queue is far above the limit of 5, and limitReached says so,
    // but with max mode off that does not block the normal rate steps.
    const MaxModeState::CheckResult check = state_.Check(1000, 10, 50, 1);
    EXPECT_TRUE(check.limitReached);
    EXPECT_TRUE(check.stepAllowed);
    EXPECT_FALSE(check.holdComplete);
    state_.RecordRateSample(5, 10);
    EXPECT_TRUE(state_.RateSamples().empty());
    EXPECT_TRUE(TakeAppMessages().empty());
}

TEST_F(MaxModeStateTest, EndRestoresTheRateAndTheButtonsOnce) {
    // The controls start opposite to what End must leave, so the expectations below prove that End
    // changed them.
    model_.SetChecked(control_id::kMax, true);
    model_.SetEnabled(control_id::kPause, false);
    const uint64_t generation = state_.SwitchOn(75);
    // Stands in for a rate raised by the search, so that going back to 75 is visible.
    settings_.transPerSecond = 900;
    state_.RecordRateSample(3, 900);
    EXPECT_EQ(state_.RateSamples().size(), 1u);

    EXPECT_TRUE(state_.End(generation, true));
    EXPECT_FALSE(state_.On());
    EXPECT_TRUE(state_.Searching());
    EXPECT_EQ(settings_.transPerSecond.load(), 75);
    EXPECT_EQ(model_.Text(control_id::kTransPerSecond), "75");
    EXPECT_FALSE(model_.Checked(control_id::kMax));
    EXPECT_TRUE(model_.Enabled(control_id::kPause));
    // Generation 0 matches whichever max mode is in force, so the false comes from max mode being
    // off.
    EXPECT_FALSE(state_.End(0, true));  // already off

    // Exactly two events are expected: the refused second End must not record another one.
    std::vector<int32_t> codes;
    for (const RunEvent& e : state_.RunEvents()) codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<int32_t>{kMaxModeOn, kMaxModeEnded}));
    // Switching on again starts with no samples.
    state_.SwitchOn(75);
    EXPECT_TRUE(state_.RateSamples().empty());
}

TEST_F(MaxModeStateTest, AnEndForAnEarlierMaxModeLeavesALaterOneOn) {
    const uint64_t first = state_.SwitchOn(50);
    EXPECT_TRUE(state_.End(0, false));
    state_.SwitchOn(60);
    // The number kept from the first max mode is out of date, as when a check result is acted on
    // after the user has switched MAX off and on again. Such an End must not stop the newer max
    // mode.
    EXPECT_FALSE(state_.End(first, true));
    EXPECT_TRUE(state_.On());
}

TEST_F(MaxModeStateTest, AHoldEndedEarlyDoesNotShortenTheNextOne) {
    state_.SwitchOn(100);
    state_.Check(10, 10, 50, 5);
    fakeMs += 4000;
    state_.Check(10, 10, 50, 5);
    EXPECT_EQ(state_.HeldSeconds(), 4);
    state_.End(0, true);  // MAX unchecked after 4 of 5 seconds

    state_.SwitchOn(100);
    state_.Check(10, 10, 50, 5);
    fakeMs += 1000;
    // One second into a new hold of 5. Had the 4 seconds of the earlier hold been carried over, 4
    // + 1 would complete it here.
    EXPECT_FALSE(state_.Check(10, 10, 50, 5).holdComplete);
}

TEST_F(MaxModeStateTest, TheEndOfTheSearchHoldsTheRateTheCapacityReportNames) {
    state_.SwitchOn(100);
    // A terminal that kept pace up to 500 and answered 480 a second once it was behind.
    const int32_t rates[] = {400, 450, 500, 550, 600};
    const uint32_t queues[] = {10, 10, 10, 10, 80};
    const int64_t received[] = {0, 400, 850, 1350, 1830};
    for (int k = 0; k < 5; ++k) {
        // The sample's queue is the one before the burst plus a burst of a fifth of the rate: 10 +
        // 400 / 5 = 90 for the first, 80 + 600 / 5 = 200 for the last. The samples lie 1000 ms
        // apart, so differences in received are replies per second.
        state_.RecordRateSample(queues[k] + static_cast<uint32_t>(rates[k] / 5), rates[k],
                                BurstPoint{queues[k], received[k], 1000.0 * k});
    }
    settings_.transPerSecond = 600;
    // The closing point ends the last sample's cycle with 2310 - 1830 = 480 replies, the same as
    // the 1830 - 1350 = 480 of the cycle at 550. The queue of 400 is over the limit of 600 * 50 /
    // 100 = 300, so this check ends the search and 480 replaces 600.
    const MaxModeState::CheckResult check =
        state_.Check(400, 600, 50, 30, BurstPoint{300, 2310, 5000});
    ASSERT_TRUE(check.rateToHold);
    EXPECT_EQ(*check.rateToHold, 480);
    EXPECT_EQ(settings_.transPerSecond.load(), 480);
    EXPECT_EQ(model_.Text(control_id::kTransPerSecond), "480");
    EXPECT_NE(state_.CapacityReportText().find("\t480"), std::string::npos);
    // Holding: the next checks name no rate.
    EXPECT_FALSE(state_.Check(400, 480, 50, 30).rateToHold);
}

TEST_F(MaxModeStateTest, ALimitThatOneBurstReachesIsWarnedOnceForEachMaxMode) {
    std::vector<std::string> warnings;
    journal_.SetWarningListener([&](std::string_view text) { warnings.emplace_back(text); });
    state_.SwitchOn(100);
    state_.Check(0, 100, 21, 30);  // above a fifth of the rate: no warning
    EXPECT_TRUE(warnings.empty());
    state_.End(0, false);

    state_.SwitchOn(100);
    // The queue of 0 stays under the limit of 20, so the search is still on at the second check;
    // it is silent because this max mode has already been warned about.
    state_.Check(0, 100, 20, 30);
    state_.Check(0, 100, 20, 30);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("max-limit=20%"), std::string::npos);
    state_.End(0, false);
    state_.SwitchOn(100);
    state_.Check(0, 100, 0, 30);
    EXPECT_EQ(warnings.size(), 2u);
}

}  // namespace
}  // namespace strellix
