/*
 * Turns what the operator types or spins into a clamped program value. Step parses the edit's text
 * and passes the result to Set, which stores it and calls Show when the text must change. Until
 * Attach supplies a model, Show and Step do nothing, while Set still stores.
 */
#include "strellix/ui/bound_int_edit.h"

#include <algorithm>
#include <limits>

#include "strellix/ui/dialog_model.h"

namespace strellix {

int32_t ReadUnsignedEditText(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    if (begin == end) return 0;
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        // Capping after each digit keeps the product from overflowing however long the text is.
        // The loop still runs on, since a later non-digit makes the result 0.
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    }
    return static_cast<int32_t>(value);
}

void BoundIntEdit::Attach(DialogModel& model) {
    model_ = &model;
    Show();
}

void BoundIntEdit::Show() {
    if (model_ == nullptr) return;
    model_->SetNumber(controlId_, static_cast<uint32_t>(value_.load(std::memory_order_relaxed)));
}

void BoundIntEdit::Set(int64_t value, bool show) {
    const int64_t clamped = std::clamp<int64_t>(value, minimum_, maximum_);
    value_.store(static_cast<int32_t>(clamped), std::memory_order_relaxed);
    if (clamped != value || show) Show();
}

void BoundIntEdit::Step(int32_t step, int32_t delta, bool show) {
    if (model_ == nullptr) return;
    const int64_t e = ReadUnsignedEditText(model_->Text(controlId_));
    // With step 5, the text 5 goes up to 10 but down to 4, and 6 goes down to 1.
    const int64_t s = (e < 5 || (e == 5 && delta > 0)) ? 1 : step;
    Set(e - int64_t{delta} * s, show);
}

}  // namespace strellix
