// RunView: the main window's view of a run's figures. It maps the figures the run statistics
// and the order registry publish (strellix/measure/run_figures.h) to the controls of the
// dialog model and makes their texts:
//   - the figures that change with every send, reply or event (controls 1027-1030, 1033,
//     1035-1038, 1041, 1043-1045, 1048, 1049, 1054) are renderers of the model: a text is made
//     only when the window (or a report, or a test) reads the control, and a notice of the
//     figures' group only marks its controls changed (TouchText), once until they are read;
//   - the rare ones (the last second's rate 1052, the max-mode rates 1056 and 1057) are
//     written as plain texts when they change, on the thread that changed them.
// The view owns those controls: nothing else writes them. The headless front end and the
// dialog's controller each make one, right after the run context.
//
// Lifetime: make it after the model and the run context and let it go before the run context.
// On destruction the renderers give way to the texts they show then; the notices keep their
// listeners, which only touch the model (it outlives the run context), so a callback of the
// terminal that comes meanwhile finds nothing gone.
//
// Thread safety: construct and destroy on the front end's thread before and after the run's
// threads use the figures; the listeners run on any thread and never wait.
#ifndef STRELLIX_APP_RUN_VIEW_H_
#define STRELLIX_APP_RUN_VIEW_H_

#include <string>

namespace strellix {

class DialogModel;
class OrderRegistry;
class RunStatistics;
struct RunContext;

class RunView {
public:
    RunView(DialogModel& model, RunStatistics& statistics, OrderRegistry& registry);
    explicit RunView(RunContext& run);
    ~RunView();
    RunView(const RunView&) = delete;
    RunView& operator=(const RunView&) = delete;

private:
    DialogModel& model_;
};

// The statistics report of the window (the button, timer 1, the close): appended to `path`,
// with the rate as the rate edit holds it; when the file cannot be opened, the error box
// (OK, owned by the main window) through the model. False when nothing was written.
bool SaveStatReport(RunContext& run, const std::string& path = "stat.log");

}  // namespace strellix

#endif  // STRELLIX_APP_RUN_VIEW_H_
