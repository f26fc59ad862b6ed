#include "strellix/ui/live_text.h"

#include <charconv>
#include <utility>

#include "strellix/ui/dialog_model.h"

namespace strellix {

struct LiveText::State {
    explicit State(Format f) : format(f) {}

    // The text of the latest values. Clears `announced` first: a write after it announces
    // itself again.
    std::string Render() {
        announced.store(false, std::memory_order_seq_cst);
        int64_t first = 0;
        int64_t second = 0;
        for (;;) {
            const uint32_t before = sequence.load(std::memory_order_seq_cst);
            // Acquire: the sequence read after them is at least the one written before the
            // values they saw.
            first = a.load(std::memory_order_acquire);
            second = b.load(std::memory_order_acquire);
            if ((before & 1) == 0 && sequence.load(std::memory_order_relaxed) == before) break;
        }
        return format(first, second);
    }

    const Format format;
    // A sequence lock over a and b: odd while a write of both is under way, so that a reader
    // never mixes the values of two writes; built from release and acquire accesses, without
    // fences (which the thread sanitizer cannot follow). A single value needs no sequence.
    std::atomic<uint32_t> sequence{0};
    std::atomic<int64_t> a{0};
    std::atomic<int64_t> b{0};
    // A write announced a change that no reading has taken yet.
    std::atomic<bool> announced{false};
    // The generation of the renderer in `model` (0: none installed); writers only count them.
    std::atomic<uint64_t> installed{0};
    std::atomic<DialogModel*> model{nullptr};
    uint64_t lastGeneration = 0;
};

namespace {

// Held by one installed renderer: when the model drops it (a plain text replaced it), the
// state learns that its renderer is gone, unless a newer one took its place.
struct Attachment {
    Attachment(std::shared_ptr<LiveText::State> s, uint64_t g)
        : state(std::move(s)), generation(g) {}
    ~Attachment() {
        uint64_t mine = generation;
        state->installed.compare_exchange_strong(mine, 0, std::memory_order_seq_cst);
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    const std::shared_ptr<LiveText::State> state;
    const uint64_t generation;
};

}  // namespace

LiveText::LiveText(int controlId, Format format)
    : controlId_(controlId), state_(std::make_shared<State>(format)) {}

void LiveText::Publish(DialogModel& model, int64_t a) {
    // Sequentially consistent with the check of `announced` below and with a reader's clearing
    // of it: a reader that cleared it after that check sees this value.
    state_->a.store(a, std::memory_order_seq_cst);
    Announce(model);
}

void LiveText::Publish(DialogModel& model, int64_t a, int64_t b) {
    State& s = *state_;
    const uint32_t before = s.sequence.load(std::memory_order_relaxed);
    s.sequence.store(before + 1, std::memory_order_relaxed);
    // Release: a reader that sees either value also sees the odd sequence before it.
    s.a.store(a, std::memory_order_release);
    s.b.store(b, std::memory_order_release);
    // Sequentially consistent, as the single value's store (see there).
    s.sequence.store(before + 2, std::memory_order_seq_cst);
    Announce(model);
}

void LiveText::Announce(DialogModel& model) {
    State& s = *state_;
    if (s.installed.load(std::memory_order_seq_cst) == 0 ||
        s.model.load(std::memory_order_relaxed) != &model) {
        Install(model);
        return;
    }
    if (s.announced.load(std::memory_order_seq_cst)) return;
    if (!s.announced.exchange(true, std::memory_order_seq_cst)) model.TouchText(controlId_);
}

void LiveText::Install(DialogModel& model) {
    State& s = *state_;
    const uint64_t generation = ++s.lastGeneration;
    s.model.store(&model, std::memory_order_relaxed);
    s.installed.store(generation, std::memory_order_seq_cst);
    s.announced.store(true, std::memory_order_seq_cst);
    auto attachment = std::make_shared<Attachment>(state_, generation);
    model.SetTextRenderer(controlId_, [attachment] { return attachment->state->Render(); });
}

std::string LiveText::Number(int64_t a, int64_t /*b*/) {
    char text[24];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, a);
    return std::string(text, end.ptr);
}

}  // namespace strellix
