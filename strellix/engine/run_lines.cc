/*
 * Builds the text of the Start and Stop lines. Both entry points pass a flag to one shared
 * builder, so the layouts differ just in the opening words and the two rate fields of the Stop
 * line. Each setting is read by its own load, so a line written while settings change can mix old
 * and new values.
 */
#include "strellix/engine/run_lines.h"

#include "strellix/settings/settings_block.h"

namespace strellix {

namespace {

void Field(std::string& line, const char* label, const std::string& value) {
    line += "\t\t\t";
    line += label;
    line += "=";
    line += value;
    line += ", ";
}

std::string Signed(int32_t value) { return std::to_string(value); }
// The cast wraps modulo 2^32: -1 prints as 4294967295, while values from zero up print as Signed
// would print them.
std::string Unsigned(int32_t value) { return std::to_string(static_cast<uint32_t>(value)); }
std::string Flag(bool value) { return value ? "1" : "0"; }

std::string RunLine(bool stop, const SettingsBlock& s, const RunLineValues& v) {
    std::string line = stop ? "Stop transaction send: " : "Start transaction send: ";
    Field(line, "TransId", std::to_string(v.transId));
    Field(line, "TransPerSec", Signed(s.transPerSecond.load()));
    Field(line, "TransCountIncrement", Signed(s.transCountIncrement.load()));
    Field(line, "TransCountIncrementInterval", Unsigned(s.transCountIncrementInterval.load()));
    Field(line, "MaxTransCountIncrement", Signed(v.maxIncrement));
    Field(line, "MaxTransCountIncrementInterval",
          Unsigned(s.maxTransCountIncrementInterval.load()));
    Field(line, "MaxLimit", Signed(s.maxLimit.load()) + "%");
    Field(line, "MaxDuration", Unsigned(s.maxDuration.load()));
    // The Start line omits both labels instead of printing zeros, so the two flags after them sit
    // two places earlier there.
    if (stop) {
        Field(line, "LastMaxTransPerSec", Unsigned(v.lastMaxRate));
        Field(line, "MaxTransPerSec", Unsigned(v.maxRate));
    }
    Field(line, "SendNewTransactions", Flag(s.sendNewOrder.load()));
    Field(line, "SendKillTransactions", Flag(s.killOrders.load()));
    line.resize(line.size() - 2);  // the last field ends with the line break instead of ", "
    line += "\n";
    return line;
}

}  // namespace

std::string StartLine(const SettingsBlock& settings, const RunLineValues& values) {
    return RunLine(false, settings, values);
}

std::string StopLine(const SettingsBlock& settings, const RunLineValues& values) {
    return RunLine(true, settings, values);
}

}  // namespace strellix
