// The Start and Stop lines of transactions.log (without the time stamp, which the log adds).
//
// Thread safety: pure functions.
#ifndef STRELLIX_ENGINE_RUN_LINES_H_
#define STRELLIX_ENGINE_RUN_LINES_H_

#include <cstdint>
#include <string>

namespace strellix {
struct SettingsBlock;

// What a Start or Stop line reports besides the settings.
struct RunLineValues {
    uint32_t transId = 0;      // TRANS_ID of the next transaction
    int32_t maxIncrement = 0;  // the max-mode increment for the current rate
    int32_t lastMaxRate = 0;   // maxRateCycle (Stop line only)
    int32_t maxRate = 0;       // maxRate (Stop line only)
};

// "Start transaction send: " or "Stop transaction send: " and the fields, each as three TABs,
// "Label=value" and ", ", the last one ending with a line break instead: TransId,
// TransPerSec, TransCountIncrement, TransCountIncrementInterval, MaxTransCountIncrement,
// MaxTransCountIncrementInterval, MaxLimit (with "%"), MaxDuration, on the Stop line
// LastMaxTransPerSec and MaxTransPerSec, then SendNewTransactions and SendKillTransactions.
std::string StartLine(const SettingsBlock& settings, const RunLineValues& values);
std::string StopLine(const SettingsBlock& settings, const RunLineValues& values);

}  // namespace strellix

#endif  // STRELLIX_ENGINE_RUN_LINES_H_
