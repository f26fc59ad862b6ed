// Shared pieces of the tracking tests: an instrument class the generator can build orders for,
// and a small world of a registry, statistics on a fake run clock, logs in the test's working
// folder and a settings block.
#ifndef STRELLIX_TRACKING_TRACKING_TEST_SUPPORT_H_
#define STRELLIX_TRACKING_TRACKING_TEST_SUPPORT_H_

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "strellix/measure/run_statistics.h"
#include "strellix/measure/stopwatch.h"
#include "strellix/measure/transaction_log.h"
#include "strellix/settings/class_info.h"
#include "strellix/settings/settings_block.h"
#include "strellix/tracking/order_registry.h"
#include "strellix/tracking/reply_handler.h"

namespace strellix::testing_support {

inline ClassInfo TestClass(const char* code = "TQBR") {
    SecurityInfo security;
    security.code = "SBER";
    security.minBuy = 250;
    security.maxBuy = 260;
    security.minSell = 255;
    security.maxSell = 265;
    security.step = 0.01;
    security.scale = 2;
    security.minQty = 1;
    security.maxQty = 100;
    ClassInfo c;
    c.code = code;
    c.securities.push_back(security);
    c.accounts.push_back("L01-00000F00");
    c.clientCodes.push_back("C1");
    return c;
}

// The run clock of the tests: one tick is one millisecond, moved by the test.
inline std::atomic<int64_t> fakeMs{0};
inline int64_t FakeCounter() { return fakeMs.load(); }
inline LocalMoment FixedMoment() { return LocalMoment{0, 5}; }  // 1970/01/01 00:00:00.005

// The logs are text files (CR LF line ends on Windows): read them as text.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Everything the callbacks and the approaches work on, with files named after `name`.
struct World {
    explicit World(const std::string& name)
        : transactionsPath(name + "_transactions.log"),
          searchPath(name + "_search.log"),
          log(transactionsPath, searchPath, &FixedMoment),
          statistics(Stopwatch(&FakeCounter, 1000)),
          handler(registry, statistics, log, settings) {
        std::remove(transactionsPath.c_str());
        std::remove(searchPath.c_str());
        fakeMs = 1000;
    }
    ~World() { log.Close(); }

    // Start of a run whose first TRANS_ID is `firstId`.
    void StartRun(uint32_t firstId) {
        statistics.ResetForRun(firstId, settings.calcOrdersStat.load());
        statistics.StartRunClock();
    }
    // Files a transaction as an approach would, and records its send at the current time.
    void Send(uint32_t transId, int32_t kind = NewOrder, const char* classCode = "TQBR") {
        SentTransaction sent;
        sent.transId = transId;
        sent.kind = kind;
        SetClassCode(sent.classCode, classCode);
        {
            ExclusiveLock lock(registry);
            registry.AddSent(sent);
        }
        statistics.RecordSend(transId);
    }
    void AddActive(uint32_t transId, uint64_t orderNum, const char* classCode = "TQBR") {
        ActiveOrder order;
        order.transId = transId;
        order.orderNum = orderNum;
        SetClassCode(order.classCode, classCode);
        ExclusiveLock lock(registry);
        registry.AddActive(order);
    }
    size_t SentCount() {
        ExclusiveLock lock(registry);
        return registry.SentCount();
    }
    size_t ActiveCount() { return registry.ActiveCountLocked(); }

    std::string Transactions() { return ReadFile(transactionsPath); }
    std::string Searches() { return ReadFile(searchPath); }

    const std::string transactionsPath;
    const std::string searchPath;
    SettingsBlock settings;
    OrderRegistry registry;
    TransactionLog log;
    RunStatistics statistics;
    ReplyHandler handler;
};

}  // namespace strellix::testing_support

#endif  // STRELLIX_TRACKING_TRACKING_TEST_SUPPORT_H_
