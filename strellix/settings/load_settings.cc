/*
 * Reads the settings file into the SettingsBlock and the TransSender, and writes back the values
 * that a later start is to find. LoadSettings serves both the first load and a refresh: the first
 * load also reads the title, the rates and the switches, while a refresh leaves those alone and
 * connects to the terminal before the classes are read. RefreshSettings copies the check boxes
 * into the block before it calls LoadSettings. Loading stops at the first fatal problem, and what
 * was stored up to then stays stored. Checked values are reported to the warnings by key, as fine
 * or with the value used instead.
 */
#include "strellix/settings/load_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

#include "strellix/platform/profile.h"
#include "strellix/platform/program_path.h"
#include "strellix/settings/instrument_table.h"
#include "strellix/settings/pacing.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_messages.h"
#include "strellix/settings/settings_path.h"
#include "strellix/settings/settings_warnings.h"
#include "strellix/settings/trans_sender.h"
#include "strellix/settings/value_readers.h"
#include "strellix/terminal/terminal_link.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {

using strellix::platform::GetPrivateProfileIntA;
using strellix::platform::GetPrivateProfileSectionA;
using strellix::platform::GetPrivateProfileStringA;
using strellix::platform::WritePrivateProfileStringA;

namespace {

// One buffer of this size serves the terminal folder, the pacing word and the class section in
// turn, so each text must be used up before the next read.
constexpr uint32_t kWorkBufferSize = 32768;
constexpr uint32_t kConnectMessageSize = 256;
const char kGeneral[] = "GENERAL";

int32_t ReadInt(const std::string& path, const char* key, int32_t defaultValue) {
    return GetPrivateProfileIntA(kGeneral, key, defaultValue, path.c_str());
}

// The text of `key`, as far as the integer reader looks at it.
std::string ReadText(const std::string& path, const char* key) {
    // A longer text is cut to 63 characters. A missing key gives an empty text, which the callers
    // take as "not given" and do not warn about.
    char text[64];
    GetPrivateProfileStringA(kGeneral, key, "", text, sizeof text, path.c_str());
    return text;
}

// What the program makes of an integer outside [low, high]: the nearest limit, or one value.
struct IntRule {
    // The two extreme values mean an open end. With the default rule no integer is outside, so
    // only the form of the text is checked.
    int32_t low = INT32_MIN;
    int32_t high = INT32_MAX;
    bool clamp = false;
    int32_t replacement = 0;
};

std::string RangeProblem(const IntRule& rule) {
    if (rule.low == INT32_MIN) return "is above " + std::to_string(rule.high);
    if (rule.high == INT32_MAX) return "is below " + std::to_string(rule.low);
    return "is outside " + std::to_string(rule.low) + ".." + std::to_string(rule.high);
}

// Reads the integer `key` as the profile functions do (`*raw` when given) and returns what
// `rule` makes of it. The operator is warned when the text is not a whole number or the value
// lies outside the rule's range; the values stay those of the rules all the same.
int32_t ReadCheckedInt(SettingsWarnings& warnings, const std::string& path, const char* key,
                       int32_t defaultValue, const IntRule& rule = IntRule(),
                       int32_t* raw = nullptr) {
    const std::string text = ReadText(path, key);
    const int32_t value = ReadInt(path, key, defaultValue);
    if (raw != nullptr) *raw = value;
    const bool inside = value >= rule.low && value <= rule.high;
    // With the rule -12..14, no clamping and replacement 0, a 20 becomes 0 and not 14; with
    // clamping it would become 14.
    const int32_t used =
        inside ? value : (rule.clamp ? std::clamp(value, rule.low, rule.high) : rule.replacement);
    if (text.empty()) {
        warnings.Fine(key);
    } else if (!IsWholeNumber(text)) {
        // The form is tested before the range, so a key gets one warning at most, and the text is
        // quoted as the operator wrote it.
        warnings.Warn(key, text, "is not a whole number", std::to_string(used));
    } else if (!inside) {
        warnings.Warn(key, text, RangeProblem(rule), std::to_string(used));
    } else {
        warnings.Fine(key);
    }
    return used;
}

// Any number other than 0 switches the flag on, so 2 counts as on. Text that is not a whole number
// is warned about, but the integer reader's result still decides.
bool ReadFlag(SettingsWarnings& warnings, const std::string& path, const char* key,
              bool defaultValue) {
    const std::string text = ReadText(path, key);
    const bool on = ReadInt(path, key, defaultValue ? 1 : 0) != 0;
    if (!text.empty() && !IsWholeNumber(text)) {
        warnings.Warn(key, text, "is not a whole number", on ? "1 (on)" : "0 (off)");
    } else {
        warnings.Fine(key);
    }
    return on;
}

// Used for the text of a warning only: %g keeps six significant digits, so the stored number may
// be more exact than the one shown.
std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

// Returns false with the reason in `error`. A true result can come with a text as well: the
// messages of single classes that were rejected while others loaded.
bool LoadSettings(bool firstLoad, SettingsBlock& s, strellix::TerminalLink& link,
                  TransSender& sender, std::string& error) {
    namespace msg = settings_messages;
    error.clear();
    const std::string path = SettingsPath();
    // The nothrow form turns a failed allocation into a plain false with an empty error text
    // instead of an exception.
    std::unique_ptr<char[]> work(new (std::nothrow) char[kWorkBufferSize]);
    if (!work) return false;

    // A refresh must not read these again: the file's values would overwrite the check boxes that
    // RefreshSettings has just copied and the rates now in use.
    if (firstLoad) {
        char title[1024];
        GetPrivateProfileStringA(kGeneral, "AppTitle", "Strellix", title, sizeof title,
                                 path.c_str());
        s.appTitle = title;
        // The window keeps these two in its limits; the block holds them as read.
        namespace limits = settings_limits;
        int32_t raw = 0;
        // The returned, clamped value is dropped on purpose and serves only the warning; the block
        // takes `raw`.
        ReadCheckedInt(s.warnings, path, "trans-per-second", 50,
                       {limits::kMinTransPerSecond, limits::kMaxTransPerSecond, true, 0}, &raw);
        s.transPerSecond = raw;
        ReadCheckedInt(s.warnings, path, "trans-threshold", 100,
                       {limits::kMinTransThreshold, limits::kMaxTransThreshold, true, 0}, &raw);
        s.transThreshold = raw;
        s.calcOrdersStat = ReadFlag(s.warnings, path, "calc-orders-stat", true);
        s.sendNewOrder = ReadFlag(s.warnings, path, "send-new-order", true);
        s.killOrders = ReadFlag(s.warnings, path, "kill-orders", true);
        s.writeLog = ReadFlag(s.warnings, path, "write-log", false);
        s.writeOrdersToLog = ReadFlag(s.warnings, path, "write-orders-to-log", false);
        s.writeTransactionsToLog = ReadFlag(s.warnings, path, "write-transactions-to-log", false);
        s.writeToErrorLog = ReadFlag(s.warnings, path, "write-to-error-log", false);
    }

    GetPrivateProfileStringA(kGeneral, "TALVO", "", work.get(), kWorkBufferSize, path.c_str());
    // Without a folder there is nothing to connect to, so the load ends here, before any of the
    // values below are touched.
    if (work[0] == '\0') {
        error = msg::kNoTerminalDirectory;
        return false;
    }
    // A relative terminal folder belongs with the settings file that names it, wherever the
    // program was started from.
    sender.terminalDirectory =
        strellix::platform::PathInFolder(strellix::platform::FolderOf(path), work.get());

    s.statLogTimeout =
        ReadCheckedInt(s.warnings, path, "stat-log-timeout", 1, {1, INT32_MAX, false, 1});
    s.maxStatLogTimeout =
        ReadCheckedInt(s.warnings, path, "max-stat-log-timeout", 1, {1, INT32_MAX, false, 1});
    // 1, 2 and 3 name the approaches; every other value selects the first one.
    int32_t approach = 1;
    ReadCheckedInt(s.warnings, path, "send-trans-approach", 1, {1, 3, false, 1}, &approach);
    // A value above 3 stays in the block as read, for example 7, although the warning names 1; 0
    // and negative values are stored as 1.
    s.sendTransApproach = approach < 1 ? 1 : approach;
    // Below 1 means no stepping: 0.
    s.transCountIncrement =
        ReadCheckedInt(s.warnings, path, "trans-count-increment", 0, {0, INT32_MAX, false, 0});
    s.transCountIncrementInterval = ReadCheckedInt(
        s.warnings, path, "trans-count-increment-interval", 0, {0, INT32_MAX, false, 0});
    // A shift outside the range falls back to 0 and not to the nearest end: 15 gives 0.
    s.timeShift = ReadCheckedInt(s.warnings, path, "time-shift", 0, {-12, 14, false, 0});
    s.normalRangeShiftLeft = ReadCheckedInt(s.warnings, path, "normal-range-shift-left", 11);
    s.normalRangeShiftRight = ReadCheckedInt(s.warnings, path, "normal-range-shift-right", -11);
    ReadIncrementTable(path, sender.rateIncrements, s.warnings);
    s.maxTransCountIncrementInterval =
        ReadCheckedInt(s.warnings, path, "max-trans-count-increment-interval", 1);
    s.maxLimit = ReadCheckedInt(s.warnings, path, "max-limit", 50, {0, INT32_MAX, false, 0});
    // The previous value that exchange returns is not needed here; the call acts as an atomic
    // store.
    s.ignoreOrdersOnRestart.exchange(
        ReadCheckedInt(s.warnings, path, "ignore-orders-on-restart", 1));
    s.maxDuration = ReadCheckedInt(s.warnings, path, "max-duration", 60);
    s.cancelOrdersAfterMax = ReadFlag(s.warnings, path, "cancel-orders-after-max", true);
    // A length below 1 goes back to the default and is not raised to 1.
    s.maxOrdersQueue = ReadCheckedInt(s.warnings, path, "max-orders-queue", kDefaultMaxOrdersQueue,
                                      {1, INT32_MAX, false, kDefaultMaxOrdersQueue});
    // The buffer can be reused because the terminal folder has already been copied into the
    // sender.
    GetPrivateProfileStringA(kGeneral, "pacing", "", work.get(), kWorkBufferSize, path.c_str());
    const std::optional<strellix::Pacing> pacing = strellix::ParsePacing(work.get());
    s.pacing = static_cast<int32_t>(pacing.value_or(strellix::Pacing::kBurst));
    // A missing or empty key quietly means burst; only a text that names neither way is reported.
    if (pacing.has_value() || work[0] == '\0') {
        s.warnings.Fine("pacing");
    } else {
        s.warnings.Warn("pacing", work.get(), "is neither burst nor even", "burst");
    }
    s.writeResults = ReadFlag(s.warnings, path, "write-results", false);

    // Reading into a local copy keeps the block's percentage as it was when the key is missing or
    // unreadable.
    double killOrderPercent = s.killOrderPercent;
    if (!ReadMandatoryNumber(path, kGeneral, "kill-order-percent", killOrderPercent)) {
        error = msg::kNoKillOrderPercent;
        return false;
    }
    s.killOrderPercent = killOrderPercent;
    // The text is judged apart from the reader: what the reader accepted is already stored and
    // stays in use, and this check only decides whether the operator is warned.
    const std::string killText = ReadText(path, "kill-order-percent");
    if (IsDecimalNumber(killText)) {
        s.warnings.Fine("kill-order-percent");
    } else {
        s.warnings.Warn("kill-order-percent", killText, "is not a number",
                        NumberText(killOrderPercent));
    }

    // Taken only while no transaction has been sent yet. A value that is not a number, or
    // one outside the unsigned 32-bit range, is ignored rather than wrapped.
    double firstTransId = -1;
    // This key is optional, so a failed read is no error and the current ID stays.
    if (ReadMandatoryNumber(path, kGeneral, "first-trans-id", firstTransId)) {
        // 4294967296 is 2 to the power of 32, the first value that no longer fits. The test must
        // come before the casts below, since converting a double outside the range to uint32_t is
        // undefined.
        const bool inRange = firstTransId >= 0 && firstTransId < 4294967296.0;
        // An ID still at 1 is taken to mean that nothing has been sent. The cast drops a fraction,
        // so 12.5 starts at 12 and is warned about below.
        if (inRange && s.nextTransId == 1) s.nextTransId = static_cast<uint32_t>(firstTransId);
        const std::string text = ReadText(path, "first-trans-id");
        // Loaded after the possible change, so a warning names the ID really in force, even when
        // the file's value was ignored.
        const std::string used = std::to_string(s.nextTransId.load());
        if (!IsDecimalNumber(text)) {
            s.warnings.Warn("first-trans-id", text, "is not a number", used);
        } else if (!inRange) {
            s.warnings.Warn("first-trans-id", text, "is outside 0..4294967295", used);
        } else if (firstTransId != static_cast<double>(static_cast<uint32_t>(firstTransId))) {
            s.warnings.Warn("first-trans-id", text, "is not a whole number", used);
        } else {
            s.warnings.Fine("first-trans-id");
        }
    } else {
        s.warnings.Fine("first-trans-id");
    }

    // The connection comes before the classes are read, because reading them can subscribe
    // securities through the same link.
    if (!firstLoad) {
        int32_t extendedErrorCode = 0;
        char message[kConnectMessageSize] = {};
        int32_t result = link.Connect(sender.terminalDirectory.c_str(), &extendedErrorCode, message,
                                      sizeof message);
        // An existing connection counts as success, so settings can be refreshed again and again
        // without disconnecting.
        if (result != strellix::terminal_result::kSuccess &&
            result != strellix::terminal_result::kAlreadyConnected) {
            // Ends the text within the buffer whatever the library wrote, before it is copied as a
            // C string.
            message[sizeof message - 1] = '\0';
            error = message;
            // The operator must see which folder was tried; the library's text may not say.
            if (error.find(sender.terminalDirectory) == std::string::npos) {
                if (!error.empty()) error += ' ';
                error += "(TALVO = " + sender.terminalDirectory + ")";
            }
            return false;
        }
    }

    uint32_t length =
        GetPrivateProfileSectionA("CLASSES", work.get(), kWorkBufferSize, path.c_str());
    // The profile function returns the buffer size less 2 when the section did not fit. The last
    // line may then be cut in the middle of a class name, so the whole list is refused.
    if (length == kWorkBufferSize - 2) {
        error = msg::kNoClasses;
        return false;
    }
    // A null subscriber is how the loaders are told that order statistics are off. Relaxed order
    // is enough, as only the flag's own value is used.
    strellix::TerminalLink* subscriber =
        s.calcOrdersStat.load(std::memory_order_relaxed) ? &link : nullptr;
    // The view is built with the returned length because the section contains a '\0' after each
    // line. Classes loaded earlier stay in the table unless they are replaced.
    if (!LoadClasses(path, std::string_view(work.get(), length), sender.classes, error, s.warnings,
                     subscriber)) {
        error += msg::kNoClasses;
        return false;
    }
    return true;
}

// The check boxes are copied first because LoadSettings looks at calcOrdersStat to decide whether
// to subscribe. They stay copied when the load fails; the reason is then shown in a message box.
bool RefreshSettings(SettingsBlock& s, strellix::DialogModel& model, strellix::TerminalLink& link,
                     TransSender& sender) {
    s.calcOrdersStat = model.Checked(strellix::control_id::kCalcOrdersStat);
    s.writeTransactionsToLog = model.Checked(strellix::control_id::kWriteTransactionsToLog);
    s.writeOrdersToLog = model.Checked(strellix::control_id::kWriteOrdersToLog);
    std::string error;
    if (LoadSettings(false, s, link, sender, error)) return true;
    strellix::MessageBoxRequest box;
    box.text = error;
    box.caption = settings_messages::kErrorCaption;
    box.icon = strellix::MessageBoxIcon::kError;
    box.buttons = strellix::MessageBoxButtons::kOk;
    box.ownedByMainWindow = true;
    model.ShowMessageBox(box);
    return false;
}

// Each write is attempted even after one has failed, since &= does not short-circuit. The result
// is true only when all of them succeeded.
bool SaveSettings(const SettingsBlock& s) {
    const std::string path = SettingsPath();
    char number[16];
    bool ok = true;
    // The cast makes the argument match %ld. The longest 32-bit value, -2147483648, takes 11
    // characters and its terminator, so 16 are enough.
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(s.transPerSecond.load()));
    ok &= WritePrivateProfileStringA(kGeneral, "trans-per-second", number, path.c_str());
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(s.transThreshold.load()));
    ok &= WritePrivateProfileStringA(kGeneral, "trans-threshold", number, path.c_str());
    const struct {
        const char* key;
        // Atomics cannot be copied, so the table holds references, and each flag is loaded only
        // when its line is written.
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

// Stores the next ID to use, not the last one used. At a later start LoadSettings takes it up
// while its own counter is still 1, and the numbering goes on from there.
bool SaveFirstTransId(const SettingsBlock& settings) {
    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(settings.nextTransId.load()));
    return WritePrivateProfileStringA(kGeneral, "first-trans-id", number, SettingsPath().c_str());
}

bool SaveRunEnd(const SettingsBlock& settings) {
    // first-trans-id first: in a file without these keys they then appear in the order the
    // close (SaveSettings) would have added them.
    bool ok = SaveFirstTransId(settings);
    char number[16];
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(settings.transPerSecond.load()));
    // Tried even when the ID could not be saved; either failure makes the result false.
    ok &= WritePrivateProfileStringA(kGeneral, "trans-per-second", number, SettingsPath().c_str());
    return ok;
}

}  // namespace strellix
