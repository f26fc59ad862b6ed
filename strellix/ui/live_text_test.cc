#include "strellix/ui/live_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "strellix/ui/dialog_model.h"

namespace strellix {
namespace {

std::string Pair(int64_t a, int64_t b) { return std::to_string(a) + "/" + std::to_string(b); }

TEST(LiveTextTest, ReadersSeeTheLatestValueAndEachReadingArmsOneAnnouncement) {
    InMemoryDialogModel model;
    int wakes = 0;
    model.SetWakeListener([&wakes] { ++wakes; });
    LiveText text(1027, &LiveText::Number);

    text.Publish(model, 5);
    text.Publish(model, 6);
    std::vector<ControlState> changed = model.TakeChangedControls();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].text, "6");

    text.Publish(model, 7);
    text.Publish(model, 8);  // announced already: the model is not touched again
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(model.Text(1027), "8");
    changed = model.TakeChangedControls();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].text, "8");
    EXPECT_TRUE(model.TakeChangedControls().empty());
    text.Publish(model, -9);
    EXPECT_EQ(model.TakeChangedControls().at(0).text, "-9");
}

// A plain text (Start empties the counters) ends the rendering until the next value, which
// installs it again; another model gets its own renderer.
TEST(LiveTextTest, APlainTextShowsUntilTheNextValue) {
    InMemoryDialogModel model;
    LiveText text(1028, &Pair);
    text.Publish(model, 1, 2);
    EXPECT_EQ(model.Text(1028), "1/2");
    model.SetText(1028, "");
    EXPECT_EQ(model.Text(1028), "");
    model.TakeChangedControls();
    text.Publish(model, 3, 4);
    EXPECT_EQ(model.TakeChangedControls().at(0).text, "3/4");

    InMemoryDialogModel other;
    text.Publish(other, 5, 6);
    EXPECT_EQ(other.Text(1028), "5/6");
    EXPECT_EQ(model.Text(1028), "5/6");  // the first model still reads the latest value
    other.SetText(1028, "x");
    text.Publish(other, 7, 8);
    EXPECT_EQ(other.Text(1028), "7/8");
}

// The renderer keeps what it reads alive: a model that outlives the text still reads.
TEST(LiveTextTest, TheModelMayOutliveTheText) {
    InMemoryDialogModel model;
    {
        LiveText text(1028, &LiveText::Number);
        text.Publish(model, 42);
    }
    EXPECT_EQ(model.Text(1028), "42");
}

// One writer, a window that mirrors only when woken, and other readers: the pair is never torn
// and the mirror ends with the last value without any further write.
TEST(LiveTextTest, AMirrorEndsWithTheLastValueAndPairsAreNeverTorn) {
    InMemoryDialogModel model;
    std::atomic<int> pendingWakes{0};
    model.SetWakeListener([&] { pendingWakes.fetch_add(1); });
    LiveText text(1030, &Pair);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::string mirror;
    std::thread window([&] {
        for (;;) {
            const bool finished = done.load();
            if (pendingWakes.exchange(0) > 0) {
                for (const ControlState& c : model.TakeChangedControls()) mirror = c.text;
            }
            if (finished && pendingWakes.load() == 0) return;
            std::this_thread::yield();
        }
    });
    std::thread reader([&] {
        while (!done.load()) {
            const std::string t = model.Text(1030);
            const size_t slash = t.find('/');
            if (slash != std::string::npos &&
                std::stoll(t.substr(0, slash)) * 2 != std::stoll(t.substr(slash + 1))) {
                torn.fetch_add(1);
            }
        }
    });
    for (int64_t i = 1; i <= 200000; ++i) text.Publish(model, i, 2 * i);
    done.store(true);
    window.join();
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(mirror, "200000/400000");
}

}  // namespace
}  // namespace strellix
