/*
 * Checks the Start and Stop lines as whole strings, so a change in order, spacing, label or line
 * end fails the first test. The second test looks at single fields to pin down which settings
 * print signed and which unsigned.
 */
#include "strellix/engine/run_lines.h"

#include <gtest/gtest.h>

#include "strellix/settings/settings_block.h"

namespace strellix {
namespace {

TEST(RunLinesTest, StartAndStopLinesListTheFieldsInOrder) {
    SettingsBlock settings;
    settings.transPerSecond = 250;
    settings.transCountIncrement = 10;
    settings.transCountIncrementInterval = 5;
    settings.maxTransCountIncrementInterval = 1;
    settings.maxLimit = 50;
    settings.maxDuration = 60;
    // The two flags differ so that swapping them would change the text.
    settings.sendNewOrder = true;
    settings.killOrders = false;
    RunLineValues values;
    // The value is above INT32_MAX, so a signed 32-bit conversion would show -1294967296 instead.
    values.transId = 3000000000u;  // printed unsigned
    values.maxIncrement = 50;
    values.lastMaxRate = 1200;
    values.maxRate = 1500;

    EXPECT_EQ(StartLine(settings, values),
              "Start transaction send: \t\t\tTransId=3000000000, \t\t\tTransPerSec=250, "
              "\t\t\tTransCountIncrement=10, \t\t\tTransCountIncrementInterval=5, "
              "\t\t\tMaxTransCountIncrement=50, \t\t\tMaxTransCountIncrementInterval=1, "
              "\t\t\tMaxLimit=50%, \t\t\tMaxDuration=60, \t\t\tSendNewTransactions=1, "
              "\t\t\tSendKillTransactions=0\n");
    // The same inputs serve both lines; the rates 1200 and 1500 must show up here and be absent
    // from the Start line above.
    EXPECT_EQ(StopLine(settings, values),
              "Stop transaction send: \t\t\tTransId=3000000000, \t\t\tTransPerSec=250, "
              "\t\t\tTransCountIncrement=10, \t\t\tTransCountIncrementInterval=5, "
              "\t\t\tMaxTransCountIncrement=50, \t\t\tMaxTransCountIncrementInterval=1, "
              "\t\t\tMaxLimit=50%, \t\t\tMaxDuration=60, \t\t\tLastMaxTransPerSec=1200, "
              "\t\t\tMaxTransPerSec=1500, \t\t\tSendNewTransactions=1, "
              "\t\t\tSendKillTransactions=0\n");
}

TEST(RunLinesTest, UnsignedFieldsShowNegativeSettingsAsTheyWouldBeRead) {
    SettingsBlock settings;
    settings.maxTransCountIncrementInterval = -1;
    settings.transPerSecond = -5;  // signed field
    const std::string line = StartLine(settings, RunLineValues());
    // The leading tabs tie the match to the start of a label and the trailing ", " to the end of
    // the value, so a longer label or number cannot match by accident.
    EXPECT_NE(line.find("\t\t\tMaxTransCountIncrementInterval=4294967295, "), std::string::npos);
    EXPECT_NE(line.find("\t\t\tTransPerSec=-5, "), std::string::npos);
}

}  // namespace
}  // namespace strellix
