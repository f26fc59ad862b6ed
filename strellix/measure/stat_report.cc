/*
 * Builds the statistics report as one string and appends it to a file. StatReportText copies the
 * statistics, turns each figure into text with the formatters of run_figures.h and chains the
 * pieces through a ReportBuilder, which writes labels, values, ids and line ends in the order of
 * the calls. WriteStatReport opens the file first and builds the text only once that has worked.
 * Labels are stored as code page 1251 bytes and copied unchanged, so the report is in that
 * encoding whatever the encoding of the source.
 */
#include "strellix/measure/stat_report.h"

#include <cstdio>
#include <string_view>

#include "strellix/measure/run_figures.h"
#include "strellix/measure/run_statistics.h"

namespace strellix {

// "Ошибка при открытии файла 'stat.log' для записи"
const char kStatLogOpenError[] =
    "\xCE\xF8\xE8\xE1\xEA\xE0 \xEF\xF0\xE8 \xEE\xF2\xEA\xF0\xFB\xF2\xE8\xE8 \xF4\xE0\xE9\xEB\xE0 "
    "'stat.log' \xE4\xEB\xFF \xE7\xE0\xEF\xE8\xF1\xE8";
// "Ошибка"
const char kStatLogErrorCaption[] = "\xCE\xF8\xE8\xE1\xEA\xE0";

namespace {

// The labels of the report, code page 1251.
// "Текущее время:\t\t"
constexpr char kCurrentTime[] = "\xD2\xE5\xEA\xF3\xF9\xE5\xE5 \xE2\xF0\xE5\xEC\xFF:\t\t";
// "Отправлять транзакций в секунду:\t"
constexpr char kRate[] =
    "\xCE\xF2\xEF\xF0\xE0\xE2\xEB\xFF\xF2\xFC \xF2\xF0\xE0\xED\xE7\xE0\xEA\xF6\xE8\xE9 \xE2 "
    "\xF1\xE5\xEA\xF3\xED\xE4\xF3:\t";
// "Отправлено транзакций:\t\t\t"
constexpr char kSent[] =
    "\xCE\xF2\xEF\xF0\xE0\xE2\xEB\xE5\xED\xEE \xF2\xF0\xE0\xED\xE7\xE0\xEA\xF6\xE8\xE9:\t\t\t";
// "Получено транзакций:\t\t\t"
constexpr char kReceived[] =
    "\xCF\xEE\xEB\xF3\xF7\xE5\xED\xEE \xF2\xF0\xE0\xED\xE7\xE0\xEA\xF6\xE8\xE9:\t\t\t";
// "Отправлено в среднем (транз./сек.):\t"
constexpr char kAverageSpeed[] =
    "\xCE\xF2\xEF\xF0\xE0\xE2\xEB\xE5\xED\xEE \xE2 \xF1\xF0\xE5\xE4\xED\xE5\xEC "
    "(\xF2\xF0\xE0\xED\xE7./\xF1\xE5\xEA.):\t";
// "Транзакции вернувшие ошибку"
constexpr char kErrorHeading[] =
    "\xD2\xF0\xE0\xED\xE7\xE0\xEA\xF6\xE8\xE8 \xE2\xE5\xF0\xED\xF3\xE2\xF8\xE8\xE5 "
    "\xEE\xF8\xE8\xE1\xEA\xF3";
// "Среднее время ответа:\t\t\t"
constexpr char kAverageResponse[] =
    "\xD1\xF0\xE5\xE4\xED\xE5\xE5 \xE2\xF0\xE5\xEC\xFF \xEE\xF2\xE2\xE5\xF2\xE0:\t\t\t";
// "Минимальное время ответа:\t\t"
constexpr char kMinResponse[] =
    "\xCC\xE8\xED\xE8\xEC\xE0\xEB\xFC\xED\xEE\xE5 \xE2\xF0\xE5\xEC\xFF \xEE\xF2\xE2\xE5\xF2\xE0:"
    "\t\t";
// "Максимальное время ответа:\t\t"
constexpr char kMaxResponse[] =
    "\xCC\xE0\xEA\xF1\xE8\xEC\xE0\xEB\xFC\xED\xEE\xE5 \xE2\xF0\xE5\xEC\xFF "
    "\xEE\xF2\xE2\xE5\xF2\xE0:\t\t";
// "Транзакции выставившие заявку"
constexpr char kPlacedHeading[] =
    "\xD2\xF0\xE0\xED\xE7\xE0\xEA\xF6\xE8\xE8 \xE2\xFB\xF1\xF2\xE0\xE2\xE8\xE2\xF8\xE8\xE5 "
    "\xE7\xE0\xFF\xE2\xEA\xF3";
// "Среднее время выставления заявки:\t"
constexpr char kAveragePlacement[] =
    "\xD1\xF0\xE5\xE4\xED\xE5\xE5 \xE2\xF0\xE5\xEC\xFF "
    "\xE2\xFB\xF1\xF2\xE0\xE2\xEB\xE5\xED\xE8\xFF \xE7\xE0\xFF\xE2\xEA\xE8:\t";
// "Минимальное время выставления заявки:\t"
constexpr char kMinPlacement[] =
    "\xCC\xE8\xED\xE8\xEC\xE0\xEB\xFC\xED\xEE\xE5 \xE2\xF0\xE5\xEC\xFF "
    "\xE2\xFB\xF1\xF2\xE0\xE2\xEB\xE5\xED\xE8\xFF \xE7\xE0\xFF\xE2\xEA\xE8:\t";
// "Максимальное время выставления заявки:\t"
constexpr char kMaxPlacement[] =
    "\xCC\xE0\xEA\xF1\xE8\xEC\xE0\xEB\xFC\xED\xEE\xE5 \xE2\xF0\xE5\xEC\xFF "
    "\xE2\xFB\xF1\xF2\xE0\xE2\xEB\xE5\xED\xE8\xFF \xE7\xE0\xFF\xE2\xEA\xE8:\t";

// Values go into the report with at most this many characters.
constexpr size_t kMaxValueText = 63;

// Collects the report piece by piece. Each method returns the builder, so one statement can spell
// out one line; nothing ends a line but EndLine.
class ReportBuilder {
public:
    // `label`, then `value` (cut at kMaxValueText).
    ReportBuilder& Label(std::string_view label, std::string_view value = std::string_view()) {
        text_ += label;
        // substr takes what there is, so a shorter or empty value passes whole and 100 characters
        // become 63. The label is not counted in the limit, and a heading passes no value at all.
        text_ += value.substr(0, kMaxValueText);
        return *this;
    }
    ReportBuilder& TransId(uint32_t id) {
        // The space belongs to the id, so it stands there even when the value before it is empty:
        // the label's tab is then followed by " TransId=0".
        text_ += " TransId=";
        text_ += std::to_string(id);
        return *this;
    }
    ReportBuilder& OrderNum(uint64_t number) {
        text_ += " OrderNum=";
        // Order numbers use the full unsigned 64-bit range; a signed type on the way would print
        // the upper half as negative numbers.
        text_ += std::to_string(number);
        return *this;
    }
    // Adds the text uncut, unlike the value of Label.
    ReportBuilder& Text(std::string_view text) {
        text_ += text;
        return *this;
    }
    ReportBuilder& EndLine() {
        // A plain line feed: the file is opened in text mode, where the C library on Windows
        // writes it as carriage return and line feed. Adding the carriage return here would double
        // it there.
        text_ += '\n';
        return *this;
    }
    // Moves the text out, so this is the last call on a builder.
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

}  // namespace

std::string StatReportText(const StatReportSources& sources) {
    // The counts and times below come from this one copy, so the lines of a report do not shift
    // while it is being put together. The speed is asked for separately.
    const StatisticsSnapshot stats = sources.statistics.Snapshot();
    const std::pair<int64_t, int64_t> speed = sources.statistics.Speed();
    const ResponseStat& error = stats.errorStat;
    const ResponseStat& placed = stats.placedStat;
    const ResponseStat& placement = stats.placementStat;

    ReportBuilder r;
    // The view points into the temporary timestamp, which lives until the end of this statement;
    // Text has copied the characters by then.
    r.Label(kCurrentTime).Text(FullTimestamp(sources.now()).view()).EndLine();
    // The operator's text goes in as typed, without being read as a number, so an empty edit
    // leaves just the label.
    r.Label(kRate, sources.rateText).EndLine();
    r.Label(kSent, SentText(stats.sentCount)).EndLine();
    r.Label(kReceived, CountText(stats.receivedCount)).EndLine();
    r.Label(kAverageSpeed, SpeedText(speed.first, speed.second)).EndLine();
    r.Label(kErrorHeading).EndLine();
    // This label and the next two serve both groups of replies; only the heading above tells them
    // apart. The error lines name a transaction but no order.
    r.Label(kAverageResponse, AverageText(error.count, error.Average())).EndLine();
    r.Label(kMinResponse, MinText(error.min)).TransId(error.minTransId).EndLine();
    r.Label(kMaxResponse, MaxText(error.max)).TransId(error.maxTransId).EndLine();
    r.Label(kPlacedHeading).EndLine();
    r.Label(kAverageResponse, AverageText(placed.count, placed.Average())).EndLine();
    r.Label(kMinResponse, MinText(placed.min))
        .TransId(placed.minTransId)
        .OrderNum(placed.minOrderNum)
        .EndLine();
    r.Label(kMaxResponse, MaxText(placed.max))
        .TransId(placed.maxTransId)
        .OrderNum(placed.maxOrderNum)
        .EndLine();
    // The placement times follow under the same heading as the placed replies and are told apart
    // by their own labels.
    r.Label(kAveragePlacement, AverageText(placement.count, placement.Average())).EndLine();
    r.Label(kMinPlacement, MinText(placement.min))
        .TransId(placement.minTransId)
        .OrderNum(placement.minOrderNum)
        .EndLine();
    r.Label(kMaxPlacement, MaxText(placement.max))
        .TransId(placement.maxTransId)
        .OrderNum(placement.maxOrderNum)
        .EndLine();
    // The empty 17th line separates this report from the next one in the file.
    r.EndLine();
    return r.Take();
}

bool WriteStatReport(const StatReportSources& sources, const std::string& path) {
    // Append mode creates a missing file but not a missing folder, and puts each report behind the
    // earlier ones.
    std::FILE* file = std::fopen(path.c_str(), "a");
    // Leaves before the statistics are copied, so a failed attempt costs no snapshot.
    if (file == nullptr) return false;
    const std::string report = StatReportText(sources);
    std::fwrite(report.data(), 1, report.size(), file);
    std::fflush(file);
    // Nothing between opening and this line returns; an early return added there would have to
    // close the file as well.
    std::fclose(file);
    return true;
}

}  // namespace strellix
