/*
 * Turns the class list and the class and security sections of the settings file into ClassInfo
 * entries. LoadClasses cuts the section text into lines and each line into class codes, LoadClass
 * builds one class from them, and SecurityInfo::Load reads the numbers of one security. A security
 * that fails is skipped quietly, while a class that ends up without securities or accounts is
 * dropped with a message and the next class is tried. Class bounds have to be merged into a
 * security before its range is judged, because either source may supply a bound.
 */
#include "strellix/settings/instrument_table.h"

#include <algorithm>
#include <cmath>

#include "strellix/platform/profile.h"
#include "strellix/settings/settings_messages.h"
#include "strellix/settings/settings_warnings.h"
#include "strellix/settings/value_readers.h"
#include "strellix/terminal/terminal_link.h"

namespace strellix {

using strellix::platform::GetPrivateProfileIntA;
using strellix::platform::GetPrivateProfileStringA;

namespace {

// The reading of a class section's list keys (SECS, ACCOUNT, CLIENT_CODE): up to 2047
// characters.
std::string ReadListKey(const std::string& path, const std::string& section, const char* key) {
    char text[2048];
    // The empty default makes a missing key and an empty one look the same to the callers.
    GetPrivateProfileStringA(section.c_str(), key, "", text, sizeof text, path.c_str());
    return text;
}

// Items of a list, each once, in the order of their first appearance.
std::vector<std::string> DistinctItems(std::string_view list) {
    std::vector<std::string> items;
    // The loop variable is a non-const reference so that a new item can be moved out of the
    // temporary list; "SBER|SBER|GAZP" gives SBER, GAZP.
    for (std::string& item : SplitList(list, '|')) {
        if (std::find(items.begin(), items.end(), item) == items.end()) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

// The new-order generator draws a quantity from [minQty, maxQty] (on the qtyStep grid when
// qtyScale is above 0); an empty range would make it divide by zero or print quantities
// outside the bounds.
bool HasQuantityRange(const SecurityInfo& security) {
    // Equal bounds pass: they leave exactly one quantity to draw.
    if (security.maxQty < security.minQty) return false;
    if (security.qtyScale > 0 && !(security.qtyStep > 0)) return false;
    return true;
}

// A security without a quantity above 0 (neither its section nor its class gives MIN_QTY and
// MAX_QTY) is usable by the rules, but every new order of it has quantity 0, which the
// terminal refuses: the run would send nothing but refused transactions for it.
void WarnOfNoQuantity(const std::string& classCode, const SecurityInfo& security,
                      SettingsWarnings& warnings) {
    const std::string section = classCode + "_" + security.code;
    const std::string key = "[" + section + "] MAX_QTY";
    // HasQuantityRange has already passed here, so a maximum of 0 or less means that the minimum
    // is not above 0 either.
    if (security.maxQty > 0) {
        warnings.Fine(key);
        return;
    }
    const std::string value = std::to_string(security.maxQty);
    warnings.Warn(key, value,
                  "leaves no quantity above 0 (MIN_QTY and MAX_QTY are in neither [" + section +
                      "] nor [" + classCode + "]): the terminal refuses every new order of it",
                  value);
}

}  // namespace

// Returns false at the first missing or unusable key. Prices are written straight into the
// members, so a rejected object may be half filled and must be thrown away, as LoadClass does.
bool SecurityInfo::Load(const std::string& path, const std::string& section) {
    const char* file = path.c_str();
    // -1 doubles as the mark of a missing key, so a written SCALE=-1 is rejected while SCALE=-5 is
    // taken.
    int32_t priceScale = GetPrivateProfileIntA(section.c_str(), "SCALE", -1, file);
    if (priceScale == -1) return false;
    scale = priceScale;
    if (!ReadMandatoryNumber(path, section.c_str(), "MIN_BUY", minBuy) ||
        !ReadMandatoryNumber(path, section.c_str(), "MAX_BUY", maxBuy) ||
        !ReadMandatoryNumber(path, section.c_str(), "MIN_SELL", minSell) ||
        !ReadMandatoryNumber(path, section.c_str(), "MAX_SELL", maxSell) ||
        !ReadMandatoryNumber(path, section.c_str(), "STEP", step)) {
        return false;
    }
    // Without a QTY_SCALE above 0 the section's own MIN_QTY and MAX_QTY are not even read; the
    // class bounds then decide.
    int32_t quantityScale = GetPrivateProfileIntA(section.c_str(), "QTY_SCALE", -1, file);
    if (quantityScale > 0) {
        double quantityStep = qtyStep;
        if (!ReadMandatoryNumber(path, section.c_str(), "QTY_STEP", quantityStep)) return false;
        int32_t minimum = GetPrivateProfileIntA(section.c_str(), "MIN_QTY", -1, file);
        int32_t maximum = GetPrivateProfileIntA(section.c_str(), "MAX_QTY", -1, file);
        // Missing bounds arrive as -1 and fail together with negative ones. A bound of 0 passes
        // and can still be filled from the class.
        if (minimum < 0 || maximum < 0) return false;
        qtyScale = quantityScale;
        minQty = minimum;
        qtyStep = quantityStep;
        maxQty = maximum;
    }
    // The small tolerance absorbs rounding: a minimum of 1.00000005 against a maximum of 1 differs
    // by -0.00000005 and passes, 1.001 against 1 does not.
    return !(maxBuy - minBuy < -0.0000001) && !(maxSell - minSell < -0.0000001) && step > 0;
}

bool LoadClass(const std::string& path, const std::string& code, ClassInfo& info,
               std::string& message, SettingsWarnings& warnings,
               strellix::TerminalLink* subscriber) {
    namespace msg = settings_messages;
    std::string secs = ReadListKey(path, code, "SECS");
    if (secs.empty()) {
        message = std::string(msg::kNoSecsBefore) + code + msg::kNoSecsAfter;
        return false;
    }

    // The class bounds fill the quantities of securities that have none of their own.
    int32_t classMinQty = GetPrivateProfileIntA(code.c_str(), "MIN_QTY", 0, path.c_str());
    int32_t classMaxQty = GetPrivateProfileIntA(code.c_str(), "MAX_QTY", 0, path.c_str());
    for (const std::string& securityCode : DistinctItems(secs)) {
        SecurityInfo security;
        security.code = securityCode;
        if (!security.Load(path, code + "_" + securityCode)) continue;
        // Each bound is filled on its own: a security with 0..50 in a class with MIN_QTY=10
        // becomes 10..50.
        if (classMinQty != 0 && security.minQty <= 0) security.minQty = classMinQty;
        if (classMaxQty != 0 && security.maxQty <= 0) security.maxQty = classMaxQty;
        if (!HasQuantityRange(security)) continue;
        WarnOfNoQuantity(code, security, warnings);
        info.securities.push_back(std::move(security));
        // The security has been moved into the list by now, so the code is taken from the loop
        // variable.
        if (subscriber != nullptr) subscriber->SubscribeOrders(code.c_str(), securityCode.c_str());
    }
    if (info.securities.empty()) {
        message = std::string(msg::kNoSecurityBefore) + code + msg::kNoSecurityAfter;
        return false;
    }

    std::string accounts = ReadListKey(path, code, "ACCOUNT");
    if (accounts.empty()) {
        message = std::string(msg::kNoAccountBefore) + code + msg::kNoAccountAfter;
        return false;
    }
    // Accounts are split without dropping repeats or empty items: "L01||L02" gives three entries.
    info.accounts = SplitList(accounts, '|');
    std::string clientCodes = ReadListKey(path, code, "CLIENT_CODE");
    if (!clientCodes.empty()) info.clientCodes = SplitList(clientCodes, '|');
    return true;
}

bool LoadClasses(const std::string& path, std::string_view section, std::vector<ClassInfo>& table,
                 std::string& error, SettingsWarnings& warnings,
                 strellix::TerminalLink* subscriber) {
    size_t start = 0;
    // An empty line, that is a second '\0' in a row, ends the section, as does the end of the
    // view.
    while (start < section.size() && section[start] != '\0') {
        size_t end = section.find('\0', start);
        if (end == std::string_view::npos) end = section.size();
        std::string_view line = section.substr(start, end - start);
        start = end + 1;

        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // Repeats are dropped within one line only; a class named again on a later line is read
        // again and replaces its entry.
        for (const std::string& code : DistinctItems(line.substr(eq + 1))) {
            // Reading into a fresh object leaves an older entry with this code untouched when the
            // class is rejected.
            ClassInfo info;
            std::string message;
            if (!LoadClass(path, code, info, message, warnings, subscriber)) {
                error += message;
                error += "\n";
                continue;
            }
            info.code = code;
            auto same = std::find_if(table.begin(), table.end(),
                                     [&code](const ClassInfo& c) { return c.code == code; });
            if (same != table.end()) {
                *same = std::move(info);
            } else {
                table.push_back(std::move(info));
            }
        }
    }
    // Entries from an earlier load count too, so the result can be true although every class of
    // this section was rejected.
    return !table.empty();
}

}  // namespace strellix
