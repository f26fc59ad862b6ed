/*
 * Connects the figures of a run to the dialog's controls and saves the statistics report. Figures
 * in groups are pulled: a change raises the group's notice, its listener marks the controls, and a
 * later read of a control takes the notice and makes the text from the current value. Rates that
 * change rarely are pushed as finished text by their listeners. The lambdas hold references or
 * pointers to the model, the statistics and the registry, not to the view, so the destructor has
 * to detach the renderers before the statistics and the registry go.
 */
#include "strellix/app/run_view.h"

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>

#include "strellix/engine/run_context.h"
#include "strellix/measure/run_figures.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/measure/stat_report.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {

namespace {

namespace c = control_id;

// Every control a renderer of the view shows.
constexpr int kRendered[] = {
    c::kSentCount,        c::kReceivedCount, c::kPlacedAverage, c::kAverageSpeed,
    c::kPlacementAverage, c::kPlacementMin,  c::kPlacementMax,  c::kPlacedMin,
    c::kPlacedMax,        c::kActiveOrders,  c::kErrorAverage,  c::kErrorMin,
    c::kErrorMax,         c::kPlacedCount,   c::kErrorCount,    c::kOrdersQueue,
};

std::string SizeText(int64_t size) {
    // A missing figure gives an empty control, while a real size of zero reads "0".
    return size == kNoFigure ? std::string() : std::to_string(size);
}

// Installs `render` for `id`; each reading first takes the change of `notice`.
void Render(DialogModel& model, int id, FigureNotice& notice, std::function<std::string()> render) {
    // Taking the notice before the value is read keeps late changes: one that arrives while the
    // text is made raises the notice again and marks the control once more. Taken afterwards, that
    // change could be lost and the control would stay on the old text.
    model.SetTextRenderer(id, [&notice, render = std::move(render)] {
        notice.Taken();
        return render();
    });
}

// The notice marks `ids` changed.
void TouchOnChange(DialogModel& model, FigureNotice& notice, std::initializer_list<int> ids) {
    // The ids are copied into a vector because the array behind an initializer_list ends with the
    // call, while the listener runs long after it.
    notice.SetListener([&model, touched = std::vector<int>(ids)] {
        for (int id : touched) model.TouchText(id);
    });
}

// The average, minimum and maximum of `times` in three controls.
void RenderTimes(DialogModel& model, FigureNotice& notice, const ShownStat& times, int average,
                 int min, int max) {
    Render(model, average, notice, [&times] {
        return AverageText(times.count.load(std::memory_order_seq_cst),
                           times.average.load(std::memory_order_relaxed));
    });
    Render(model, min, notice, [&times] {
        // The count first: read after it, the extremes are at least those of that count.
        times.count.load(std::memory_order_seq_cst);
        // The seq_cst load above also acquires, so this relaxed load cannot move ahead of it; only
        // its ordering matters, and its value is dropped.
        return MinText(times.min.load(std::memory_order_relaxed));
    });
    Render(model, max, notice, [&times] {
        times.count.load(std::memory_order_seq_cst);
        return MaxText(times.max.load(std::memory_order_relaxed));
    });
}

}  // namespace

RunView::RunView(DialogModel& model, RunStatistics& statistics, OrderRegistry& registry)
    : model_(model) {
    RunStatistics* stats = &statistics;
    RunFigureNotices& n = statistics.Notices();

    // The sent count is the speed's count: both come from the latest send.
    Render(model, c::kSentCount, n.sends,
           [stats] { return SentText(static_cast<int32_t>(stats->Speed().first)); });
    Render(model, c::kAverageSpeed, n.sends, [stats] {
        // Count and time come from one call, so the speed is worked out from a matching pair: 2
        // sends, the last at 40 ms, show as "50.00".
        const std::pair<int64_t, int64_t> speed = stats->Speed();
        return SpeedText(speed.first, speed.second);
    });
    // The listener must sit on the same notice that these renderers take; otherwise reading the
    // controls would not make it ready for the next change.
    TouchOnChange(model, n.sends, {c::kSentCount, c::kAverageSpeed});

    Render(model, c::kReceivedCount, n.received,
           [stats] { return CountText(stats->receivedCount.load(std::memory_order_seq_cst)); });
    TouchOnChange(model, n.received, {c::kReceivedCount});

    Render(model, c::kPlacedCount, n.placed,
           [stats] { return CountText(stats->placedCount.load(std::memory_order_seq_cst)); });
    RenderTimes(model, n.placed, statistics.PlacedTimes(), c::kPlacedAverage, c::kPlacedMin,
                c::kPlacedMax);
    // The count and the three times share one notice, so reading any of them lets the next change
    // mark all four.
    TouchOnChange(model, n.placed,
                  {c::kPlacedCount, c::kPlacedAverage, c::kPlacedMin, c::kPlacedMax});

    Render(model, c::kErrorCount, n.errors,
           [stats] { return CountText(stats->errorCount.load(std::memory_order_seq_cst)); });
    RenderTimes(model, n.errors, statistics.ErrorTimes(), c::kErrorAverage, c::kErrorMin,
                c::kErrorMax);
    TouchOnChange(model, n.errors, {c::kErrorCount, c::kErrorAverage, c::kErrorMin, c::kErrorMax});

    RenderTimes(model, n.placements, statistics.PlacementTimes(), c::kPlacementAverage,
                c::kPlacementMin, c::kPlacementMax);
    TouchOnChange(model, n.placements, {c::kPlacementAverage, c::kPlacementMin, c::kPlacementMax});

    const OrderRegistry* shown = &registry;
    FigureNotice& sizes = registry.SizesNotice();
    Render(model, c::kActiveOrders, sizes, [shown] { return SizeText(shown->ShownActive()); });
    Render(model, c::kOrdersQueue, sizes, [shown] { return SizeText(shown->ShownQueueFigure()); });
    TouchOnChange(model, sizes, {c::kActiveOrders, c::kOrdersQueue});

    // The rare figures: written at each change (each listener takes its change at once).
    FigureNotice* lastSecond = &n.lastSecond;
    // The change is taken before the rate is read, so a newer rate published in between raises the
    // notice again instead of being missed.
    lastSecond->SetListener([&model, stats, lastSecond] {
        lastSecond->Taken();
        model.SetText(c::kLastSecondRate, LastSecondText(stats->LastSecondRate()));
    });
    FigureNotice* cycle = &n.maxRateCycle;
    cycle->SetListener([&model, stats, cycle] {
        cycle->Taken();
        model.SetText(c::kMaxRateCycle,
                      RateText(stats->maxRateCycle.load(std::memory_order_seq_cst)));
    });
    FigureNotice* highest = &n.maxRate;
    highest->SetListener([&model, stats, highest] {
        highest->Taken();
        model.SetText(c::kMaxRate, RateText(stats->maxRate.load(std::memory_order_seq_cst)));
    });
}

// The members of `run` must already be constructed, since the renderers and listeners are bound to
// them here.
RunView::RunView(RunContext& run) : RunView(run.model, run.statistics, run.registry) {}

// Reading a control runs its renderer one last time, and writing the result back replaces the
// renderer with that plain text. A control given to Render but left out of kRendered would keep a
// renderer that refers to figures already gone. The three rate controls hold plain text already
// and need no such step.
RunView::~RunView() {
    // The model outlives the figures behind the renderers: each control keeps its last text.
    for (int id : kRendered) model_.SetText(id, model_.Text(id));
}

bool SaveStatReport(RunContext& run, const std::string& path) {
    if (WriteStatReport({run.statistics, run.model.Text(c::kTransPerSecond), run.Clock()}, path)) {
        return true;
    }
    // The box is handed to the model as a request, and the caller still gets false; a successful
    // save leaves no message.
    MessageBoxRequest box;
    box.text = kStatLogOpenError;
    box.caption = kStatLogErrorCaption;
    box.icon = MessageBoxIcon::kNone;
    box.buttons = MessageBoxButtons::kOk;
    box.ownedByMainWindow = true;
    run.model.ShowMessageBox(box);
    return false;
}

}  // namespace strellix
