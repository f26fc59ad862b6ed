/*
 * Compares whole reports, byte by byte, with texts written out in Russian. The fixture replaces
 * both clocks, a counter the tests move by hand for the response times and a fixed moment for the
 * first line, so that each figure is known beforehand. Cp1251 turns the readable expectation into
 * the bytes of the report. One test also appends to a real file and reads it back.
 */
#include "strellix/measure/stat_report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "strellix/measure/run_statistics.h"
#include "strellix/measure/transaction_log.h"

namespace strellix {
namespace {

// UTF-8 text (ASCII and the Russian letters) in code page 1251, written independently of the
// program's byte tables so that a wrong escape shows up.
std::string Cp1251(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // Joins the two bytes of a UTF-8 letter: D0 9E gives 0x10 << 6 | 0x1E = 0x41E. Longer
        // sequences are not handled, and a lead byte must have its second byte after it, because
        // the index moves on unchecked.
        const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
        // The letters from U+0410 to U+044F stand in the same order in both encodings, so an
        // offset is enough: 0x41E becomes 0xC0 + 0x0E = 0xCE. The two letters below lie outside
        // that block.
        if (code >= 0x410 && code <= 0x44F) {
            out += static_cast<char>(0xC0 + (code - 0x410));
        } else if (code == 0x401) {
            out += '\xA8';
        } else if (code == 0x451) {
            out += '\xB8';
        } else {
            ADD_FAILURE() << "no code page 1251 letter for U+" << std::hex << code;
        }
    }
    return out;
}

std::string ReadFile(const std::string& path) {
    // Text mode, as for writing, so that line ends come back as single line feeds on Windows too.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::atomic<int64_t> fakeMs{0};
int64_t FakeCounter() { return fakeMs.load(); }
// The 42 is the milliseconds, printed as .042.
LocalMoment FixedMoment() { return LocalMoment{1709647629, 42}; }  // 2024/03/05 14:07:09

class StatReportTest : public ::testing::Test {
protected:
    static constexpr const char* kPath = "sr_stat.log";

    void SetUp() override {
        // Reports are appended, so a file left by an earlier run would add to what the test reads.
        std::remove(kPath);
        // The counter is shared by all tests and has to be back at 0 before the run clock starts.
        fakeMs = 0;
        stats_.ResetForRun(10, true);
        stats_.StartRunClock();
    }

    TransactionLog log_{"sr_transactions.log", "sr_search.log", &FixedMoment};
    // At 1000 ticks a second, adding 40 to fakeMs lets 40 ms pass.
    RunStatistics stats_{Stopwatch(&FakeCounter, 1000)};
    // Holds a reference to stats_ and must therefore stay declared after it.
    StatReportSources sources_{stats_, "", &FixedMoment};
};

TEST_F(StatReportTest, SeventeenLinesAsTheDialogShowsThem) {
    sources_.rateText = "200";
    // All four are sent at time 0, so each later time is simply the sum of the steps up to it.
    for (uint32_t transId = 10; transId <= 13; ++transId) stats_.RecordSend(transId);
    fakeMs += 40;
    stats_.RecordReply(10, 5001, 3);  // placed after 40 ms
    fakeMs += 20;
    stats_.RecordReply(11, 18446744073709551615u, 3);  // placed after 60 ms
    stats_.RecordReply(12, 0, 4);                      // error after 60 ms
    fakeMs += 1000;
    stats_.RecordReply(13, 0, 2);      // error after 1060 ms
    stats_.RecordPlacement(11, 5002);  // placed 1060 ms after the send
    fakeMs += 65000;
    // 40 + 20 + 1000 + 65000 = 66060 ms after the send. It is recorded after that of transaction
    // 11 and is the longer one, so it becomes the maximum and leaves the minimum alone.
    stats_.RecordPlacement(10, 5001);  // 66060 ms

    // The averages follow from the steps above: errors (60 + 1060) / 2 = 560 ms, placed replies
    // (40 + 60) / 2 = 50 ms, placements (1060 + 66060) / 2 = 33560 ms. The largest 64-bit order
    // number must come through unchanged.
    const std::string expected = Cp1251(
        "Текущее время:\t\t2024/03/05 14:07:09.042\n"
        "Отправлять транзакций в секунду:\t200\n"
        "Отправлено транзакций:\t\t\t4\n"
        "Получено транзакций:\t\t\t4\n"
        "Отправлено в среднем (транз./сек.):\t0.00\n"
        "Транзакции вернувшие ошибку\n"
        "Среднее время ответа:\t\t\t00:00.560\n"
        "Минимальное время ответа:\t\t00:00.060 TransId=12\n"
        "Максимальное время ответа:\t\t00:01.060 TransId=13\n"
        "Транзакции выставившие заявку\n"
        "Среднее время ответа:\t\t\t00:00.050\n"
        "Минимальное время ответа:\t\t00:00.040 TransId=10 OrderNum=5001\n"
        "Максимальное время ответа:\t\t00:00.060 TransId=11 OrderNum=18446744073709551615\n"
        "Среднее время выставления заявки:\t00:33.560\n"
        "Минимальное время выставления заявки:\t00:01.060 TransId=11 OrderNum=5002\n"
        "Максимальное время выставления заявки:\t01:06.060 TransId=10 OrderNum=5001\n"
        "\n");
    EXPECT_EQ(StatReportText(sources_), expected);

    // Each report is appended; nothing is truncated.
    ASSERT_TRUE(WriteStatReport(sources_, kPath));
    ASSERT_TRUE(WriteStatReport(sources_, kPath));
    // The clock and the statistics stand still between the calls, so both reports are the same.
    EXPECT_EQ(ReadFile(kPath), expected + expected);
}

TEST_F(StatReportTest, BeforeAnyReplyIdsAndOrderNumbersAreZeroAndControlsEmpty) {
    // Figures without data leave their place empty, but the ids and order numbers are still
    // written, as 0.
    const std::string expected = Cp1251(
        "Текущее время:\t\t2024/03/05 14:07:09.042\n"
        "Отправлять транзакций в секунду:\t\n"
        "Отправлено транзакций:\t\t\t\n"
        "Получено транзакций:\t\t\t\n"
        "Отправлено в среднем (транз./сек.):\t\n"
        "Транзакции вернувшие ошибку\n"
        "Среднее время ответа:\t\t\t\n"
        "Минимальное время ответа:\t\t TransId=0\n"
        "Максимальное время ответа:\t\t TransId=0\n"
        "Транзакции выставившие заявку\n"
        "Среднее время ответа:\t\t\t\n"
        "Минимальное время ответа:\t\t TransId=0 OrderNum=0\n"
        "Максимальное время ответа:\t\t TransId=0 OrderNum=0\n"
        "Среднее время выставления заявки:\t\n"
        "Минимальное время выставления заявки:\t TransId=0 OrderNum=0\n"
        "Максимальное время выставления заявки:\t TransId=0 OrderNum=0\n"
        "\n");
    EXPECT_EQ(StatReportText(sources_), expected);
}

TEST_F(StatReportTest, TheRateTextIsCutAt63Characters) {
    sources_.rateText = std::string(100, '7');
    const std::string report = StatReportText(sources_);
    // The tab before and the line end behind pin the length: exactly 63 characters, with the line
    // still closed after the cut.
    EXPECT_NE(report.find(":\t" + std::string(63, '7') + "\n"), std::string::npos);
    EXPECT_EQ(report.find(std::string(64, '7')), std::string::npos);
}

TEST_F(StatReportTest, AFileThatCannotBeOpenedIsRefused) {
    // Opening for append would create the file, so a missing folder is what makes it fail.
    EXPECT_FALSE(WriteStatReport(sources_, "no-such-folder/stat.log"));
}

}  // namespace
}  // namespace strellix
