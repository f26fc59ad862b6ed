#include "strellix/ui/dialog_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace strellix {
namespace {

TEST(DialogModelTest, ControlsKeepTextCheckAndEnabledState) {
    InMemoryDialogModel model;
    EXPECT_EQ(model.Text(1026), "");
    EXPECT_FALSE(model.Checked(1034));
    EXPECT_TRUE(model.Enabled(1034));

    model.SetText(1033, "\xCF\xF0\xE8\xE2\xE5\xF2");
    model.SetChecked(1034, true);
    model.SetEnabled(1034, false);
    EXPECT_EQ(model.Text(1033), "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_TRUE(model.Checked(1034));
    EXPECT_FALSE(model.Enabled(1034));
    EXPECT_FALSE(model.Checked(1040));
}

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
        bool ok = !c.ok;
        EXPECT_EQ(model.Number(1026, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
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
    EXPECT_EQ(model.ShowMessageBox(box), MessageBoxAnswer::kOk);
    model.SetText(1026, "5");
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
    EXPECT_FALSE(model.TakeNotification().has_value());
    EXPECT_FALSE(model.WaitNotification(1).has_value());
}

TEST(DialogModelTest, MessageBoxAnswersComeFromTheAnswerer) {
    InMemoryDialogModel model;
    MessageBoxRequest question{"Close?", "Strellix", MessageBoxIcon::kQuestion,
                               MessageBoxButtons::kYesNo, true};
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
    std::vector<int> next(kThreads, 0);
    int taken = 0;
    while (taken < kThreads * kPerThread) {
        auto n = model.WaitNotification(5000);
        ASSERT_TRUE(n.has_value());
        // Each writer's notifications arrive in the order it posted them.
        EXPECT_EQ(n->wParam, next[n->code]++);
        ++taken;
    }
    for (auto& w : writers) w.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(model.Number(1000 + t), kPerThread - 1);
        EXPECT_FALSE(model.Checked(1100 + t));
    }
}

TEST(DialogModelTest, MainModelCanBeReplacedAndRestored) {
    DialogModel& builtIn = MainDialogModel();
    InMemoryDialogModel mine;
    SetMainDialogModel(&mine);
    EXPECT_EQ(&MainDialogModel(), &mine);
    SetMainDialogModel(nullptr);
    EXPECT_EQ(&MainDialogModel(), &builtIn);
}

}  // namespace
}  // namespace strellix
