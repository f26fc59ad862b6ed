// The settings block: the current values of the [GENERAL] keys of settings.ini, and the
// TRANS_ID of the next transaction. A program keeps one for its runs (the front end makes
// it, as part of its run context) and hands it to what reads or writes the settings.
//
// Thread safety: the window thread, the worker and the terminal library's threads read and
// write these values concurrently, so every value is atomic (relaxed order is enough: each
// is an independent option, no value publishes another). `appTitle` is the exception: only
// the first load writes it, before any other thread exists.
#ifndef STRELLIX_SETTINGS_SETTINGS_BLOCK_H_
#define STRELLIX_SETTINGS_SETTINGS_BLOCK_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "strellix/settings/settings_warnings.h"

namespace strellix {

// The ranges the window keeps trans-per-second and trans-threshold in (its edits clamp them).
namespace settings_limits {
inline constexpr int32_t kMinTransPerSecond = 1;
inline constexpr int32_t kMaxTransPerSecond = 30000;
inline constexpr int32_t kMinTransThreshold = 1;
inline constexpr int32_t kMaxTransThreshold = 100000;
}  // namespace settings_limits

// max-orders-queue when it is missing, not a number or below 1.
constexpr int32_t kDefaultMaxOrdersQueue = 1000000;

struct SettingsBlock {
    SettingsBlock() { Reset(); }
    SettingsBlock(const SettingsBlock&) = delete;
    SettingsBlock& operator=(const SettingsBlock&) = delete;

    // Every value back to its default, as at program start. For tests.
    void Reset();

    // Read by the first load only; afterwards the window keeps them.
    std::string appTitle;                      // AppTitle: window caption
    std::atomic<int32_t> transPerSecond;       // trans-per-second: the live target rate
    std::atomic<int32_t> transThreshold;       // trans-threshold: active-order threshold
    std::atomic<bool> calcOrdersStat;          // calc-orders-stat
    std::atomic<bool> sendNewOrder;            // send-new-order
    std::atomic<bool> killOrders;              // kill-orders
    std::atomic<bool> writeLog;                // write-log
    std::atomic<bool> writeOrdersToLog;        // write-orders-to-log
    std::atomic<bool> writeTransactionsToLog;  // write-transactions-to-log
    std::atomic<bool> writeToErrorLog;         // write-to-error-log

    // Read by every load, with their limits applied.
    std::atomic<int32_t> statLogTimeout;                  // stat-log-timeout, minutes, >= 1
    std::atomic<int32_t> maxStatLogTimeout;               // max-stat-log-timeout, s, >= 1
    std::atomic<int32_t> sendTransApproach;               // send-trans-approach, >= 1
    std::atomic<int32_t> transCountIncrement;             // trans-count-increment, >= 0
    std::atomic<int32_t> transCountIncrementInterval;     // ...-interval, seconds, >= 0
    std::atomic<int32_t> timeShift;                       // time-shift, hours, -12..14
    std::atomic<int32_t> normalRangeShiftLeft;            // normal-range-shift-left, s
    std::atomic<int32_t> normalRangeShiftRight;           // normal-range-shift-right, s
    std::atomic<int32_t> maxTransCountIncrementInterval;  // max-trans-count-increment-interval
    std::atomic<int32_t> maxLimit;                        // max-limit, percent, >= 0
    std::atomic<int32_t> ignoreOrdersOnRestart;           // ignore-orders-on-restart
    std::atomic<int32_t> maxDuration;                     // max-duration, seconds
    std::atomic<bool> cancelOrdersAfterMax;               // cancel-orders-after-max
    std::atomic<int32_t> maxOrdersQueue;                  // max-orders-queue, >= 1
    std::atomic<double> killOrderPercent;                 // kill-order-percent (mandatory)
    std::atomic<int32_t> pacing;                          // pacing: a strellix::Pacing value
    std::atomic<bool> writeResults;                       // write-results: files at Stop

    // The TRANS_ID of the next transaction: 1 at program start, advanced by the worker after
    // every accepted send, kept across program starts in first-trans-id.
    std::atomic<uint32_t> nextTransId;

    // The warnings given about the values read (not touched by Reset).
    SettingsWarnings warnings;
};

}  // namespace strellix

#endif  // STRELLIX_SETTINGS_SETTINGS_BLOCK_H_
