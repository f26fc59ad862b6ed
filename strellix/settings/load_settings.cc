#include "strellix/settings/load_settings.h"

#include <cstdio>
#include <memory>
#include <new>

#include "strellix/platform/profile.h"
#include "strellix/settings/instrument_table.h"
#include "strellix/settings/pacing.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_messages.h"
#include "strellix/settings/settings_path.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/settings/value_readers.h"
#include "strellix/terminal/terminal_link.h"
#include "strellix/ui/dialog_model.h"

using strellix::platform::GetPrivateProfileIntA;
using strellix::platform::GetPrivateProfileSectionA;
using strellix::platform::GetPrivateProfileStringA;
using strellix::platform::WritePrivateProfileStringA;

namespace {

constexpr uint32_t kWorkBufferSize = 32768;
constexpr uint32_t kConnectMessageSize = 256;
const char kGeneral[] = "GENERAL";

int32_t ReadInt(const std::string& path, const char* key, int32_t defaultValue) {
    return GetPrivateProfileIntA(kGeneral, key, defaultValue, path.c_str());
}

bool ReadFlag(const std::string& path, const char* key, bool defaultValue) {
    return ReadInt(path, key, defaultValue ? 1 : 0) != 0;
}

}  // namespace

bool LoadSettings(bool firstLoad, CTransSender& sender, std::string& error) {
    namespace msg = settings_messages;
    SettingsBlock& s = GlobalSettings();
    error.clear();
    const std::string path = SettingsPath();
    std::unique_ptr<char[]> work(new (std::nothrow) char[kWorkBufferSize]);
    if (!work) return false;

    if (firstLoad) {
        char title[1024];
        GetPrivateProfileStringA(kGeneral, "AppTitle", "Strellix", title, sizeof title,
                                 path.c_str());
        s.appTitle = title;
        s.transPerSecond = ReadInt(path, "trans-per-second", 50);
        s.transThreshold = ReadInt(path, "trans-threshold", 100);
        s.calcOrdersStat = ReadFlag(path, "calc-orders-stat", true);
        s.sendNewOrder = ReadFlag(path, "send-new-order", true);
        s.killOrders = ReadFlag(path, "kill-orders", true);
        s.writeLog = ReadFlag(path, "write-log", false);
        s.writeOrdersToLog = ReadFlag(path, "write-orders-to-log", false);
        s.writeTransactionsToLog = ReadFlag(path, "write-transactions-to-log", false);
        s.writeToErrorLog = ReadFlag(path, "write-to-error-log", false);
    }

    GetPrivateProfileStringA(kGeneral, "TALVO", "", work.get(), kWorkBufferSize, path.c_str());
    if (work[0] == '\0') {
        error = msg::kNoTerminalDirectory;
        return false;
    }
    sender.terminalDirectory = work.get();

    int32_t v = ReadInt(path, "stat-log-timeout", 1);
    s.statLogTimeout = v < 1 ? 1 : v;
    v = ReadInt(path, "max-stat-log-timeout", 1);
    s.maxStatLogTimeout = v < 1 ? 1 : v;
    v = ReadInt(path, "send-trans-approach", 1);
    s.sendTransApproach = v < 1 ? 1 : v;
    v = ReadInt(path, "trans-count-increment", 0);
    s.transCountIncrement = v < 1 ? 0 : v;
    v = ReadInt(path, "trans-count-increment-interval", 0);
    s.transCountIncrementInterval = v < 0 ? 0 : v;
    v = ReadInt(path, "time-shift", 0);
    s.timeShift = (v < -12 || v > 14) ? 0 : v;
    s.normalRangeShiftLeft = ReadInt(path, "normal-range-shift-left", 11);
    s.normalRangeShiftRight = ReadInt(path, "normal-range-shift-right", -11);
    ReadIncrementTable(path, sender.rateIncrements);
    s.maxTransCountIncrementInterval = ReadInt(path, "max-trans-count-increment-interval", 1);
    v = ReadInt(path, "max-limit", 50);
    s.maxLimit = v < 1 ? 0 : v;
    s.ignoreOrdersOnRestart.exchange(ReadInt(path, "ignore-orders-on-restart", 1));
    s.maxDuration = ReadInt(path, "max-duration", 60);
    s.cancelOrdersAfterMax = ReadFlag(path, "cancel-orders-after-max", true);
    GetPrivateProfileStringA(kGeneral, "pacing", "", work.get(), kWorkBufferSize, path.c_str());
    const std::optional<strellix::Pacing> pacing = strellix::ParsePacing(work.get());
    s.pacing = static_cast<int32_t>(pacing.value_or(strellix::Pacing::kBurst));
    s.pacingUnknown = !pacing.has_value();
    s.writeResults = ReadFlag(path, "write-results", false);

    double killOrderPercent = s.killOrderPercent;
    if (!ReadMandatoryNumber(path, kGeneral, "kill-order-percent", killOrderPercent)) {
        error = msg::kNoKillOrderPercent;
        return false;
    }
    s.killOrderPercent = killOrderPercent;

    // Taken only while no transaction has been sent yet. A value that is not a number, or
    // one outside the unsigned 32-bit range, is ignored rather than wrapped.
    double firstTransId = -1;
    if (ReadMandatoryNumber(path, kGeneral, "first-trans-id", firstTransId) && firstTransId >= 0 &&
        firstTransId < 4294967296.0 && NextTransId() == 1) {
        NextTransId() = static_cast<uint32_t>(firstTransId);
    }

    if (!firstLoad) {
        int32_t extendedErrorCode = 0;
        char message[kConnectMessageSize] = {};
        int32_t result = strellix::CurrentTerminalLink().Connect(
            sender.terminalDirectory.c_str(), &extendedErrorCode, message, sizeof message);
        if (result != TALVOLINK_SUCCESS && result != TALVOLINK_ALREADY_CONNECTED) {
            message[sizeof message - 1] = '\0';
            error = message;
            return false;
        }
    }

    uint32_t length =
        GetPrivateProfileSectionA("CLASSES", work.get(), kWorkBufferSize, path.c_str());
    if (length == kWorkBufferSize - 2) {
        error = msg::kNoClasses;
        return false;
    }
    if (!LoadClasses(path, std::string_view(work.get(), length), sender.classes, error)) {
        error += msg::kNoClasses;
        return false;
    }
    return true;
}

bool RefreshSettings(CTransSender& sender) {
    strellix::DialogModel& model = strellix::MainDialogModel();
    SettingsBlock& s = GlobalSettings();
    s.calcOrdersStat = model.Checked(strellix::control_id::kCalcOrdersStat);
    s.writeTransactionsToLog = model.Checked(strellix::control_id::kWriteTransactionsToLog);
    s.writeOrdersToLog = model.Checked(strellix::control_id::kWriteOrdersToLog);
    std::string error;
    if (LoadSettings(false, sender, error)) return true;
    strellix::MessageBoxRequest box;
    box.text = error;
    box.caption = settings_messages::kErrorCaption;
    box.icon = strellix::MessageBoxIcon::kError;
    box.buttons = strellix::MessageBoxButtons::kOk;
    box.ownedByMainWindow = true;
    model.ShowMessageBox(box);
    return false;
}

bool RefreshSettings() { return RefreshSettings(*CurrentSender()); }

bool SaveSettings() {
    const SettingsBlock& s = GlobalSettings();
    const std::string path = SettingsPath();
    char number[16];
    bool ok = true;
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(s.transPerSecond.load()));
    ok &= WritePrivateProfileStringA(kGeneral, "trans-per-second", number, path.c_str());
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(s.transThreshold.load()));
    ok &= WritePrivateProfileStringA(kGeneral, "trans-threshold", number, path.c_str());
    const struct {
        const char* key;
        const std::atomic<bool>& value;
    } flags[] = {
        {"calc-orders-stat", s.calcOrdersStat},
        {"send-new-order", s.sendNewOrder},
        {"kill-orders", s.killOrders},
        {"write-log", s.writeLog},
        {"write-orders-to-log", s.writeOrdersToLog},
        {"write-transactions-to-log", s.writeTransactionsToLog},
        {"write-to-error-log", s.writeToErrorLog},
    };
    for (const auto& flag : flags) {
        ok &= WritePrivateProfileStringA(kGeneral, flag.key, flag.value ? "1" : "0", path.c_str());
    }
    return ok;
}

bool SaveFirstTransId() {
    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(NextTransId().load()));
    return WritePrivateProfileStringA(kGeneral, "first-trans-id", number, SettingsPath().c_str());
}
