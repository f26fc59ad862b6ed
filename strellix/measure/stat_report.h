// stat.log, the statistics report: the counters and response times, in the texts the main
// dialog shows them in (run_figures.h), with the transaction ids and order numbers behind the
// extreme times, appended as 17 lines (the last one empty) in code page 1251.
//
// Triggers (all on the window thread): the button 1039, timer 1 every stat-log-timeout
// minutes while a run is active, and the closing of the program.
//
// Thread safety: WriteStatReport is meant for the window thread (the front end makes sure
// that two reports do not overlap); it takes a copy of the statistics under timingLock, so the
// worker and the callbacks may run meanwhile.
#ifndef STRELLIX_MEASURE_STAT_REPORT_H_
#define STRELLIX_MEASURE_STAT_REPORT_H_

#include <string>

#include "strellix/measure/time_stamp.h"

namespace strellix {

class RunStatistics;

// The message box text the front end shows when stat.log cannot be opened, code page 1251:
// "Ошибка при открытии файла 'stat.log' для записи".
extern const char kStatLogOpenError[];
// The caption of that box: "Ошибка".
extern const char kStatLogErrorCaption[];

struct StatReportSources {
    RunStatistics& statistics;
    std::string rateText;  // line 2: the target rate as the operator's rate edit holds it
    MomentSource now;      // the time of line 1
};

// The 17 lines of the report as they stand now.
std::string StatReportText(const StatReportSources& sources);

// Appends the report to `path` (relative to the working directory), with one write and a
// flush. False when the file cannot be opened (the front end then shows kStatLogOpenError,
// caption kStatLogErrorCaption). Write errors are ignored.
bool WriteStatReport(const StatReportSources& sources, const std::string& path = "stat.log");

}  // namespace strellix

#endif  // STRELLIX_MEASURE_STAT_REPORT_H_
