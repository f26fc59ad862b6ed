/*
 * Exercises InMemoryDialogModel through its public interface: control states, number parsing, the
 * notification queue, message box answers, wake-ups and rendered texts. Most tests play every role
 * on one thread, so listener counts are exact and plain ints can hold them. The others start
 * writers or box-raising workers while the test thread, or a WokenMirror, acts as the window.
 * There each worker owns its ids or its result slot, and results are compared after the joins.
 */
#include "strellix/ui/dialog_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "strellix/ui/woken_mirror.h"

namespace strellix {
namespace {

TEST(DialogModelTest, ControlsKeepTextCheckAndEnabledState) {
    InMemoryDialogModel model;
    EXPECT_EQ(model.Text(1026), "");
    EXPECT_FALSE(model.Checked(1034));
    EXPECT_TRUE(model.Enabled(1034));

    // Bytes above 0x7F must come back unchanged, because the model stores code page 1251 and
    // leaves conversion to the front end.
    model.SetText(1033, "\xCF\xF0\xE8\xE2\xE5\xF2");
    model.SetChecked(1034, true);
    model.SetEnabled(1034, false);
    EXPECT_EQ(model.Text(1033), "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_TRUE(model.Checked(1034));
    EXPECT_FALSE(model.Enabled(1034));
    // An id that was never set keeps its defaults while its neighbours change.
    EXPECT_FALSE(model.Checked(1040));
}

// The table covers both ends of the 32-bit range: 2147483647 is read, while 2147483648 is one too
// large and gives 0 with ok false.
TEST(DialogModelTest, NumbersReadLikeGetDlgItemInt) {
    struct Case {
        const char* text;
        int32_t value;
        bool ok;
    } cases[] = {
        {"50", 50, true},
        {"  -12", -12, true},
        {"", 0, false},
        {"12a", 0, false},
        {"-", 0, false},
        {"2147483647", 2147483647, true},
        {"2147483648", 0, false},
        {"-2147483648", INT32_MIN, true},
        {"99999999999999999999", 0, false},
    };
    InMemoryDialogModel model;
    for (const Case& c : cases) {
        model.SetText(1026, c.text);
        // Starts as the opposite of the expected result, so a Number that left ok untouched would
        // fail the check.
        bool ok = !c.ok;
        EXPECT_EQ(model.Number(1026, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // The value is 2^32 - 1, which SetNumber accepts as 64 bits but Number could not return, so it
    // is checked as text.
    model.SetNumber(1027, 4294967295LL);
    EXPECT_EQ(model.Text(1027), "4294967295");
    model.SetNumber(1027, -5);
    EXPECT_EQ(model.Number(1027), -5);
}

TEST(DialogModelTest, NotificationsComeOutInOrderAndWakeTheListener) {
    InMemoryDialogModel model;
    std::atomic<int> changes{0};
    model.SetChangeListener([&changes] { ++changes; });

    Notification command;
    command.kind = Notification::Kind::kCommand;
    command.code = 1058;
    model.Post(command);
    MessageBoxRequest box{"text", "Error", MessageBoxIcon::kError, MessageBoxButtons::kOk, true};
    // With no answerer and no window thread set, the call returns the first button at once; a
    // waiting box would block this single thread forever.
    EXPECT_EQ(model.ShowMessageBox(box), MessageBoxAnswer::kOk);
    model.SetText(1026, "5");
    // One call each for the posted command, the queued box and the changed text.
    EXPECT_EQ(changes.load(), 3);

    auto first = model.TakeNotification();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->kind, Notification::Kind::kCommand);
    EXPECT_EQ(first->code, 1058);
    auto second = model.TakeNotification();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->kind, Notification::Kind::kMessageBox);
    EXPECT_EQ(second->messageBox.text, "text");
    EXPECT_EQ(second->messageBox.caption, "Error");
    // The text change ran the listener but put nothing in the queue.
    EXPECT_FALSE(model.TakeNotification().has_value());
    EXPECT_FALSE(model.WaitNotification(1).has_value());
}

TEST(DialogModelTest, MessageBoxAnswersComeFromTheAnswerer) {
    InMemoryDialogModel model;
    MessageBoxRequest question{"Close?", "Strellix", MessageBoxIcon::kQuestion,
                               MessageBoxButtons::kYesNo, true};
    // Without an answerer, the first button of kYesNo is Yes.
    EXPECT_EQ(model.ShowMessageBox(question), MessageBoxAnswer::kYes);
    model.SetMessageBoxAnswerer([](const MessageBoxRequest&) { return MessageBoxAnswer::kNo; });
    EXPECT_EQ(model.ShowMessageBox(question), MessageBoxAnswer::kNo);
}

TEST(DialogModelTest, ManyThreadsMayWriteWhileOneTakesNotifications) {
    InMemoryDialogModel model;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&model, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Each writer has its own two ids, so the final values do not depend on how the
                // threads interleave. The model accepts ids that no control has.
                model.SetNumber(1000 + t, i);
                model.SetChecked(1100 + t, i % 2 == 0);
                Notification n;
                n.kind = Notification::Kind::kAppMessage;
                n.code = t;
                n.wParam = i;
                model.Post(n);
            }
        });
    }
    // Indexed by writer: the wParam expected next from it. Order is checked within one writer
    // only, since the writers interleave freely.
    std::vector<int> next(kThreads, 0);
    int taken = 0;
    while (taken < kThreads * kPerThread) {
        // The limit applies to each notification, so a lost one ends the wait instead of blocking
        // forever.
        auto n = model.WaitNotification(5000);
        ASSERT_TRUE(n.has_value());
        // Each writer's notifications arrive in the order it posted them.
        EXPECT_EQ(n->wParam, next[n->code]++);
        ++taken;
    }
    for (auto& w : writers) w.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(model.Number(1000 + t), kPerThread - 1);
        // The last i is 499, which is odd, so the box ends unchecked.
        EXPECT_FALSE(model.Checked(1100 + t));
    }
}

TEST(DialogModelTest, ControlIdsAreDistinctAndAscending) {
    EXPECT_TRUE(std::is_sorted(std::begin(control_id::kAll), std::end(control_id::kAll),
                               [](int a, int b) { return a <= b; }));
    // Pins the length of kAll, so adding an id there means changing this number too. A constant
    // left out of kAll is not noticed here.
    EXPECT_EQ(std::size(control_id::kAll), 35u);
}

TEST(DialogModelTest, WakeListenerRunsOncePerBatchAndChangesAreTakenOnce) {
    InMemoryDialogModel model;
    int wakes = 0;
    model.SetWakeListener([&wakes] { ++wakes; });

    model.SetText(1027, "1");
    model.SetText(1027, "2");
    model.SetChecked(1034, true);
    model.SetEnabled(1000, false);
    model.SetText(1028, "");  // no change: an unset control's text is already empty
    Notification command;
    command.code = 1058;
    model.Post(command);
    // Four effective changes and one post came before any TakeChangedControls, so they share one
    // wake-up.
    EXPECT_EQ(wakes, 1);

    std::vector<ControlState> changed = model.TakeChangedControls();
    // 1027 changed twice but appears once, at the place of its first change and with its latest
    // text; 1000 comes last despite having the lowest id.
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed[0].id, 1027);
    EXPECT_EQ(changed[0].text, "2");
    EXPECT_EQ(changed[1].id, 1034);
    EXPECT_TRUE(changed[1].checked);
    EXPECT_EQ(changed[2].id, 1000);
    EXPECT_FALSE(changed[2].enabled);
    // Taking the changed controls leaves the notification queue alone.
    EXPECT_TRUE(model.TakeNotification().has_value());

    model.SetText(1027, "2");  // the same value again: nothing new
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(model.TakeChangedControls().empty());
    model.SetText(1027, "3");
    EXPECT_EQ(wakes, 2);
    // 1028 is listed although its text never changed: setting it was enough to create its entry.
    EXPECT_EQ(model.AllControls().size(), 4u);  // 1000, 1027, 1028, 1034
}

TEST(DialogModelTest, RenderedTextIsMadeWhenReadAndAnnouncedByTouch) {
    InMemoryDialogModel model;
    int wakes = 0;
    model.SetWakeListener([&wakes] { ++wakes; });
    int value = 1;
    int renders = 0;
    model.TouchText(1030);  // no renderer yet: nothing
    EXPECT_TRUE(model.TakeChangedControls().empty());

    model.SetTextRenderer(1030, [&] {
        ++renders;
        return std::to_string(value);
    });
    // Installing a renderer marks the control changed without calling it.
    EXPECT_EQ(renders, 0);
    value = 2;  // changed before the first reading: the reading shows it
    std::vector<ControlState> changed = model.TakeChangedControls();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].text, "2");
    EXPECT_EQ(wakes, 1);

    value = 3;
    EXPECT_EQ(model.Text(1030), "3");
    EXPECT_TRUE(model.TakeChangedControls().empty());  // not announced
    model.TouchText(1030);
    model.TouchText(1030);
    // The second touch finds the control already marked, so the two give one wake-up.
    EXPECT_EQ(wakes, 2);
    changed = model.TakeChangedControls();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].text, "3");
    EXPECT_EQ(model.AllControls()[0].text, "3");

    // A plain text ends the rendering, even when it equals the last rendered one.
    const int rendersBefore = renders;
    model.SetText(1030, "3");
    ASSERT_EQ(model.TakeChangedControls().size(), 1u);
    value = 4;
    model.TouchText(1030);
    EXPECT_EQ(model.Text(1030), "3");
    EXPECT_TRUE(model.TakeChangedControls().empty());
    // Neither replacing the renderer nor the later touch and readings called it again.
    EXPECT_EQ(renders, rendersBefore);
}

// A window thread that mirrors the model only when woken, while writers change it: the mirror
// must reach the final values without any further wake-up.
TEST(DialogModelTest, MirrorDrivenByWakeUpsMissesNoChange) {
    InMemoryDialogModel model;
    WokenMirror mirror(model);
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([&model, t] {
            for (int i = 1; i <= 2000; ++i) model.SetNumber(1027 + t, i);
        });
    }
    // After the joins no further change can wake the mirror, so a lost wake-up would leave it on
    // an old value.
    for (auto& w : writers) w.join();
    EXPECT_TRUE(mirror.Reaches([](const WokenMirror::Texts& texts) {
        // An id not mirrored yet reads as empty, which matches none of the expected texts.
        auto text = [&](int id) { return texts.count(id) ? texts.at(id) : ""; };
        return text(1027) == "2000" && text(1028) == "2000" && text(1029) == "2000";
    }));
}

TEST(DialogModelTest, BoxesFromOtherThreadsWaitForTheWindowsAnswer) {
    InMemoryDialogModel model;
    model.SetWindowThread(std::this_thread::get_id());
    // Answers No while the window below answers Yes, so the result shows which route a box took.
    model.SetMessageBoxAnswerer([](const MessageBoxRequest&) { return MessageBoxAnswer::kNo; });

    MessageBoxAnswer workerAnswer = MessageBoxAnswer::kOk;
    std::thread worker([&] {
        workerAnswer = model.ShowMessageBox(MessageBoxRequest{
            "Lost", "Error", MessageBoxIcon::kError, MessageBoxButtons::kYesNo, false});
    });
    auto box = model.WaitNotification(5000);
    ASSERT_TRUE(box.has_value());
    EXPECT_TRUE(box->awaitsAnswer);
    EXPECT_FALSE(box->messageBox.ownedByMainWindow);
    // A number nobody waits for is ignored, and the worker goes on waiting.
    model.AnswerMessageBox(box->messageBoxId + 100, MessageBoxAnswer::kYes);  // not this box
    model.AnswerMessageBox(box->messageBoxId, MessageBoxAnswer::kYes);
    // The join also makes the worker's write to the plain workerAnswer visible here.
    worker.join();
    EXPECT_EQ(workerAnswer, MessageBoxAnswer::kYes);

    // A box raised on the window thread is answered there by the answerer.
    EXPECT_EQ(
        model.ShowMessageBox(MessageBoxRequest{"Close?", "Strellix", MessageBoxIcon::kQuestion,
                                               MessageBoxButtons::kYesNo, true}),
        MessageBoxAnswer::kNo);
    auto own = model.TakeNotification();
    ASSERT_TRUE(own.has_value());
    EXPECT_FALSE(own->awaitsAnswer);
}

TEST(DialogModelTest, CancelEndsEveryWaitAndDropsUnshownBoxes) {
    InMemoryDialogModel model;
    model.SetWindowThread(std::this_thread::get_id());
    std::atomic<int> boxesQueued{0};
    model.SetChangeListener([&boxesQueued] { ++boxesQueued; });
    // Sized before the threads start, so each writes its own element without a lock; kOk differs
    // from the expected kCancelled.
    std::vector<MessageBoxAnswer> answers(2, MessageBoxAnswer::kOk);
    std::vector<std::thread> waiting;
    for (int i = 0; i < 2; ++i) {
        waiting.emplace_back([&model, &answers, i] {
            answers[i] = model.ShowMessageBox(MessageBoxRequest{"x", "Error"});
        });
    }
    while (boxesQueued.load() < 2) std::this_thread::yield();
    // Both boxes must be queued first: a cancel ends only the waits in progress, and a box raised
    // later would wait with nobody to answer it.
    model.CancelMessageBoxes();
    for (auto& t : waiting) t.join();
    EXPECT_EQ(answers[0], MessageBoxAnswer::kCancelled);
    EXPECT_EQ(answers[1], MessageBoxAnswer::kCancelled);
    // The cancel also removed the two queued boxes, so a front end would not show a box whose
    // caller has already gone on.
    EXPECT_FALSE(model.TakeNotification().has_value());
}

}  // namespace
}  // namespace strellix
