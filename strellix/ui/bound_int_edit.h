// BoundIntEdit: one numeric edit of the main dialog bound to a program value (the target rate,
// the active-order threshold, the two max-mode rates).
//
// The edit is reached through the dialog model, which the window mirrors; the bound value is
// a signed 32-bit value owned elsewhere (a setting or a run statistic) and read by other
// threads without a lock, hence the atomic.
//
// What a caller may rely on:
//   - after Set and Step the bound value lies within [minimum, maximum];
//   - a value that had to be clamped is always written back to the edit, so the operator sees
//     what the program uses; a value within range is written only when asked to (`show`),
//     so committing what the operator typed does not rewrite the edit under the caret.
//
// Thread safety: window thread only (the model and the atomic may be read anywhere).
#ifndef STRELLIX_UI_BOUND_INT_EDIT_H_
#define STRELLIX_UI_BOUND_INT_EDIT_H_

#include <atomic>
#include <cstdint>
#include <string_view>

namespace strellix {

class DialogModel;

class BoundIntEdit {
public:
    BoundIntEdit(int controlId, int32_t minimum, int32_t maximum, std::atomic<int32_t>& value)
        : controlId_(controlId), minimum_(minimum), maximum_(maximum), value_(value) {}
    BoundIntEdit(const BoundIntEdit&) = delete;
    BoundIntEdit& operator=(const BoundIntEdit&) = delete;

    int controlId() const { return controlId_; }
    int32_t minimum() const { return minimum_; }
    int32_t maximum() const { return maximum_; }

    // Remembers the model that stands for the dialog window and shows the bound value.
    void Attach(DialogModel& model);
    // The edit shows the bound value as an unsigned decimal number.
    void Show();
    // Bound value = `value` clamped to [minimum, maximum]; the edit shows it when it had to be
    // clamped or when `show` is true.
    void Set(int64_t value, bool show);
    // Reads the edit (ReadUnsignedEditText) as e, then Set(e - delta * s, show), where s is 1
    // when e < 5, or e == 5 and delta > 0, and `step` otherwise. The spin buttons step by 5
    // (up arrow: delta -1), the edit commits read with step 0.
    void Step(int32_t step, int32_t delta, bool show);

private:
    const int controlId_;
    const int32_t minimum_;
    const int32_t maximum_;
    std::atomic<int32_t>& value_;
    DialogModel* model_ = nullptr;
};

// An edit's text read as an unsigned decimal number: leading and trailing blanks are allowed,
// anything else than digits between them gives 0 (as an empty text does). A number above
// INT32_MAX reads as INT32_MAX, so a long run of digits clamps to the maximum of its edit.
int32_t ReadUnsignedEditText(std::string_view text);

}  // namespace strellix

#endif  // STRELLIX_UI_BOUND_INT_EDIT_H_
