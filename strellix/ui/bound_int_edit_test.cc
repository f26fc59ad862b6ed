#include "strellix/ui/bound_int_edit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>

#include "strellix/ui/dialog_model.h"

namespace strellix {
namespace {

constexpr int kEdit = control_id::kTransPerSecond;
constexpr int32_t kMin = 1;
constexpr int32_t kMax = 30000;
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// A rate edit (1..30000) bound to a value that starts at 50, attached to a model.
class BoundIntEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        edit_.Attach(model_);
        model_.TakeChangedControls();
    }

    // The edit shows `text` as the operator left it; later changes are noted afresh.
    void Type(const std::string& text) {
        model_.SetText(kEdit, text);
        model_.TakeChangedControls();
    }
    // Whether the program wrote the edit since the last Type (even with the same text).
    bool Rewritten() { return !model_.TakeChangedControls().empty(); }

    InMemoryDialogModel model_;
    std::atomic<int32_t> value_{50};
    BoundIntEdit edit_{kEdit, kMin, kMax, value_};
};

TEST(BoundIntEditAttachTest, ShowsTheBoundValueAsUnsignedOnceAttached) {
    InMemoryDialogModel model;
    std::atomic<int32_t> value{-1};
    BoundIntEdit edit(control_id::kMaxRate, 0, 300000, value);
    // Not attached: the value is kept, there is no edit to show it in or read from.
    edit.Set(7, true);
    edit.Step(5, -1, true);
    EXPECT_EQ(value.load(), 7);
    EXPECT_EQ(model.Text(control_id::kMaxRate), "");

    edit.Attach(model);
    EXPECT_EQ(model.Text(control_id::kMaxRate), "7");
    value = -1;
    edit.Show();
    EXPECT_EQ(model.Text(control_id::kMaxRate), "4294967295");
}

TEST_F(BoundIntEditTest, SetClampsAndRewritesTheEditOnlyWhenClampedOrAsked) {
    struct Case {
        int64_t value;
        bool show;
        int32_t bound;
        const char* text;  // what the edit shows afterwards ("7" was typed before)
    };
    const Case cases[] = {
        {500, false, 500, "7"},
        {500, true, 500, "500"},
        {1, false, 1, "7"},
        {30000, false, 30000, "7"},
        {0, false, 1, "1"},
        {-5, true, 1, "1"},
        {30001, false, 30000, "30000"},
        {int64_t{1} << 40, false, 30000, "30000"},
        {-(int64_t{1} << 40), false, 1, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.show ? " shown" : ""));
        Type("7");
        edit_.Set(c.value, c.show);
        EXPECT_EQ(value_.load(), c.bound);
        EXPECT_EQ(model_.Text(kEdit), c.text);
        EXPECT_EQ(Rewritten(), c.show || c.value != c.bound);
    }
}

TEST_F(BoundIntEditTest, SpinStepsByFiveAndByOneAtTheBottom) {
    // Up arrow: delta -1; down arrow: delta +1. The spin reads the edit, not the bound value.
    struct Case {
        const char* text;
        int32_t delta;
        int32_t result;
    };
    const Case cases[] = {
        {"3", -1, 4},         {"4", -1, 5}, {"5", -1, 10},        {"100", -1, 105},
        {"5", +1, 4},         {"4", +1, 3}, {"6", +1, 1},         {"100", +1, 95},
        {"1", +1, 1},         {"2", +1, 1}, {"30000", -1, 30000}, {"29998", -1, 30000},
        {"30000", +1, 29995}, {"", -1, 1},  {"abc", +1, 1},       {"50000", +1, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" delta " << c.delta);
        value_ = 50;
        Type(c.text);
        edit_.Step(5, c.delta, true);
        EXPECT_EQ(value_.load(), c.result);
        EXPECT_EQ(model_.Text(kEdit), std::to_string(c.result));
    }
}

TEST_F(BoundIntEditTest, CommitTakesTheTypedValueAndRewritesOnlyWhatItClamped) {
    struct Case {
        const char* typed;
        int32_t bound;
        const char* shown;
    };
    const Case cases[] = {
        {"75", 75, "75"},
        {" 75 ", 75, " 75 "},  // blanks around the digits are read and left as typed
        {"5", 5, "5"},
        {"30000", 30000, "30000"},
        {"0", 1, "1"},
        {"40000", 30000, "30000"},
        {"99999999999999999999", 30000, "30000"},
        {"12a", 1, "1"},
        {"-7", 1, "1"},
        {"", 1, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.typed << '"');
        value_ = 50;
        Type(c.typed);
        edit_.Step(0, 0, false);
        EXPECT_EQ(value_.load(), c.bound);
        EXPECT_EQ(model_.Text(kEdit), c.shown);
        EXPECT_EQ(Rewritten(), std::string(c.typed) != c.shown);
    }
}

TEST(ReadUnsignedEditTextTest, DigitsBetweenBlanksOrZero) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"", 0},
        {"  \t", 0},
        {"0", 0},
        {"42", 42},
        {" \t42\t ", 42},
        {"007", 7},
        {"2147483647", kInt32Max},
        {"2147483648", kInt32Max},
        {"4294967296", kInt32Max},
        {"123456789012345678901234567890", kInt32Max},
        {"-5", 0},
        {"+5", 0},
        {"4 2", 0},
        {"12a", 0},
        {"1,5", 0},
        {"42\n", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadUnsignedEditText(c.text), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace strellix
