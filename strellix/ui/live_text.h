// A control text that changes with nearly every transaction, while a window reads it a few
// times a second: the writer publishes the value (two atomic stores), and the text is made
// from the latest value only when the control is read (a renderer of the model, see
// DialogModel::SetTextRenderer).
//
// What a reader sees is exactly what writing the text at every change would have shown at that
// moment: the text of the latest value published. A write announces a change to the model
// (TouchText) only when the text was read since the previous announcement, so most writes
// never touch the model's lock. When the control gets a plain text meanwhile (SetText, e.g.
// emptied at Start), the renderer is gone and the next write installs it again; until then the
// plain text shows.
//
// Thread safety: Publish calls must not overlap (one writing thread, or writers under one
// lock); reading may happen on any thread at any time. Publish must not be called with the
// model's lock held (it never is: the model calls nothing while holding it but renderers).
#ifndef STRELLIX_UI_LIVE_TEXT_H_
#define STRELLIX_UI_LIVE_TEXT_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace strellix {

class DialogModel;

class LiveText {
public:
    // Makes the text of the values (a, b).
    using Format = std::string (*)(int64_t a, int64_t b);

    LiveText(int controlId, Format format);
    LiveText(const LiveText&) = delete;
    LiveText& operator=(const LiveText&) = delete;

    // The control shows Format(a, b) from now on, in `model`; the first form keeps b as it
    // was (use it with a format that reads only a).
    void Publish(DialogModel& model, int64_t a);
    void Publish(DialogModel& model, int64_t a, int64_t b);

    // "%lld" of a.
    static std::string Number(int64_t a, int64_t b);

    struct State;  // the values and the renderer's bookkeeping (live_text.cc)

private:
    void Announce(DialogModel& model);
    void Install(DialogModel& model);

    const int controlId_;
    // Shared with the renderers installed in models, which may outlive this object.
    const std::shared_ptr<State> state_;
};

}  // namespace strellix

#endif  // STRELLIX_UI_LIVE_TEXT_H_
