/*
 * Runs the log against real files in the working directory and compares what ends up in them. The
 * fixture removes the files of an earlier run and gives the log a fixed moment, so whole files can
 * be compared byte for byte. The cases cover the exact line formats, the dropping of lines while
 * the run log is closed, files that can't be created, and several threads writing while the log is
 * closed and reopened.
 */
#include "strellix/measure/transaction_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "strellix/platform/system_clock.h"

namespace strellix {
namespace {

// Every stamp in these tests is therefore "2024/03/05 14:07:09.042", whatever the time of the run.
LocalMoment FixedMoment() {
    platform::LocalTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 5;
    t.hour = 14;
    t.minute = 7;
    t.second = 9;
    t.milliseconds = 42;
    return ShiftedMoment(t, 0);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TransactionLogTest : public ::testing::Test {
protected:
    // The log opens its files for appending, so lines left by an earlier run would end up in the
    // comparison. log_ already exists at this point, but its constructor opens nothing, so the
    // files can still be removed.
    void SetUp() override {
        std::remove(kLog);
        std::remove(kSearch);
    }
    static constexpr const char* kLog = "tl_transactions.log";
    static constexpr const char* kSearch = "tl_reply_search.log";
    TransactionLog log_{kLog, kSearch, &FixedMoment};
};

TEST_F(TransactionLogTest, WritesEachLineByteForByte) {
    ASSERT_TRUE(log_.Open());
    EXPECT_TRUE(log_.WriteStamped("Start transaction send: \t\t\tTransId=1\n"));
    // The percent sign has to come out unchanged, which shows that the text is not used as a
    // format.
    EXPECT_TRUE(log_.WriteTransactionText("TRANS_ID=7;ACTION=NEW_ORDER;PRICE=100%;"));
    EXPECT_TRUE(log_.WriteSetTransPerSec(60, 10, 5));
    // Negative counts must keep their sign, and the largest 32-bit interval must print as
    // 4294967295 and not as -1.
    EXPECT_TRUE(log_.WriteSetTransPerSec(-1, -2, 4294967295u));
    EXPECT_TRUE(log_.WriteKillOrdersAfterMax(TransactionLog::KillPhase::kStart, 12, 5));
    EXPECT_TRUE(log_.WriteKillOrdersAfterMax(TransactionLog::KillPhase::kProcess, 11, 4));
    EXPECT_TRUE(log_.WriteKillOrdersAfterMax(TransactionLog::KillPhase::kStop, 0, 0));
    EXPECT_TRUE(log_.WriteOptionChange(TransactionLog::Option::kSendNewTransactions, true, false));
    EXPECT_TRUE(
        log_.WriteOptionChange(TransactionLog::Option::kKillActiveTransactions, false, true));
    EXPECT_TRUE(log_.WriteRaw("Bad price %s %n"));  // plain data, no stamp, no line break
    // As the raw text before it has no line break, this line's stamp follows directly after "%n"
    // in the expected text.
    EXPECT_TRUE(log_.WriteStamped("OrderReplyCallback: x\n"));
    log_.Close();

    const char* expected =
        "2024/03/05 14:07:09.042 Start transaction send: \t\t\tTransId=1\n"
        "2024/03/05 14:07:09.042 TRANS_ID=7;ACTION=NEW_ORDER;PRICE=100%;\n"
        "2024/03/05 14:07:09.042 Set TransPerSec: TransPerSec=60, TransCountIncrement=10, "
        "TransCountIncrementInterval=5\n"
        "2024/03/05 14:07:09.042 Set TransPerSec: TransPerSec=-1, TransCountIncrement=-2, "
        "TransCountIncrementInterval=4294967295\n"
        "2024/03/05 14:07:09.042 Start KillOrdersAfterMax: total = 12 orders = 5\n"
        "2024/03/05 14:07:09.042 Process KillOrdersAfterMax: total = 11 orders = 4\n"
        "2024/03/05 14:07:09.042 Stop KillOrdersAfterMax: total = 0 orders = 0\n"
        "2024/03/05 14:07:09.042 Change SendNewTransactions option: was 1, set 0\n"
        "2024/03/05 14:07:09.042 Change KillActiveTransactions option: was 0, set 1\n"
        "Bad price %s %n"
        "2024/03/05 14:07:09.042 OrderReplyCallback: x\n";
    EXPECT_EQ(ReadFile(kLog), expected);
}

TEST_F(TransactionLogTest, LinesOutsideAnOpenLogAreDroppedAndReopeningAppends) {
    EXPECT_FALSE(log_.IsOpen());
    EXPECT_FALSE(log_.WriteStamped("before\n"));
    EXPECT_FALSE(log_.WriteRaw("before"));
    ASSERT_TRUE(log_.Open());
    EXPECT_TRUE(log_.Open());  // already open: stays open
    EXPECT_TRUE(log_.IsOpen());
    log_.WriteRaw("one\n");
    log_.Close();
    EXPECT_FALSE(log_.WriteTransactionText("after"));
    log_.Close();  // closing twice is harmless
    ASSERT_TRUE(log_.Open());
    log_.WriteRaw("two\n");
    log_.Close();
    EXPECT_EQ(ReadFile(kLog), "one\ntwo\n");
}

TEST_F(TransactionLogTest, OpenFailsWhenTheFileCannotBeCreated) {
    // Opening for append creates a missing file but not a missing folder, so both logs fail to
    // open.
    TransactionLog log("no_such_folder/transactions.log", "no_such_folder/search.log");
    EXPECT_FALSE(log.Open());
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.WriteReplySearchLine("look for: tid=1, num=2.000000\n"));
}

TEST_F(TransactionLogTest, ReplySearchLogOpensOnFirstLineAndIndependentlyOfTheRunLog) {
    EXPECT_FALSE(std::ifstream(kSearch).good());
    EXPECT_TRUE(log_.WriteReplySearchLine("look for: tid=5, num=77.000000\n"));
    EXPECT_TRUE(log_.WriteReplySearchLine("look for: tid=6, num=78.000000\n"));
    // The stream is still open here; the text is already in the file because each line is flushed
    // as it is written.
    EXPECT_EQ(ReadFile(kSearch),
              "look for: tid=5, num=77.000000\nlook for: tid=6, num=78.000000\n");
    EXPECT_FALSE(log_.IsOpen());
}

// Four threads write 400 lines each to both logs while this thread closes and reopens the run log.
// Broken lines would show up as a wrong length or a wrong start.
TEST_F(TransactionLogTest, ConcurrentWritersNeverInterleaveLinesWhileTheLogClosesAndOpens) {
    ASSERT_TRUE(log_.Open());
    constexpr int kThreads = 4;
    constexpr int kLines = 400;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([this, t] {
            // The thread number has one digit, so all texts are 7 + 1 + 200 = 208 characters long.
            // The length checks below rely on that and would need changing for more than ten
            // threads.
            const std::string text = "thread-" + std::to_string(t) + std::string(200, 'x');
            for (int i = 0; i < kLines; ++i) {
                log_.WriteTransactionText(text);
                log_.WriteReplySearchLine(text + "\n");
            }
        });
    }
    // The window thread's Stop and Start in the middle of the traffic.
    for (int i = 0; i < 20; ++i) {
        log_.Close();
        log_.Open();
    }
    // The writers have to finish before the final Close and the reading, or the counts would be
    // taken from files still growing.
    for (auto& w : writers) w.join();
    log_.Close();

    const std::string prefix = "2024/03/05 14:07:09.042 thread-";
    std::istringstream lines(ReadFile(kLog));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
        ASSERT_EQ(line.size(), prefix.size() + 1 + 200) << line;
        ++count;
    }
    EXPECT_GT(count, 0);
    // Lines that meet a closed log are dropped, and how many depends on timing, so only the upper
    // bound of 4 * 400 = 1600 is certain.
    EXPECT_LE(count, kThreads * kLines);
    std::istringstream search(ReadFile(kSearch));
    count = 0;
    while (std::getline(search, line)) {
        ASSERT_EQ(line.size(), 7 + 1 + 200u) << line;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);  // this log is never closed: nothing is dropped
}

}  // namespace
}  // namespace strellix
