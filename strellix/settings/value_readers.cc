/*
 * Splits and converts raw setting text and builds the rate table from it. ReadIncrementTable cuts
 * the value at '|' and each item at ',', converts the parts leniently, and checks them strictly
 * with IsWholeNumber to decide on a warning. So "5x,0" is used as increment 5 and still warned
 * about.
 */
#include "strellix/settings/value_readers.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "strellix/platform/profile.h"
#include "strellix/settings/settings_warnings.h"

namespace strellix {

using strellix::platform::GetPrivateProfileStringA;

std::vector<std::string> SplitList(std::string_view text, char separator) {
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
        // After a trailing separator start equals the text's size, which substr accepts, so "A|"
        // ends with an empty item.
        size_t end = text.find(separator, start);
        std::string_view item = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        items.emplace_back(item.substr(0, kMaxListItem));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return items;
}

bool ReadMandatoryNumber(const std::string& path, const char* section, const char* key,
                         double& number) {
    char text[64];
    // The default makes a missing key read like a written -1. The comparison is on text, so "-1.0"
    // counts as given.
    GetPrivateProfileStringA(section, key, "-1", text, sizeof text, path.c_str());
    std::string_view value(text);
    if (value.empty() || value == "-1") return false;
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == ',') *p = '.';
    }
    double scanned;
    // The scan goes into its own variable so that text such as "abc" leaves the caller's number as
    // it was.
    if (std::sscanf(text, "%lf", &scanned) == 1) number = scanned;
    return true;
}

bool IsWholeNumber(std::string_view text) {
    size_t i = 0;
    const auto blank = [&] { return i < text.size() && (text[i] == ' ' || text[i] == '\t'); };
    while (blank()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const size_t digitsBegin = i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The limit is one past INT32_MAX, the magnitude of INT32_MIN; 2147483648 passes here and
        // is refused below unless a minus came first. Stopping early also keeps a long run of
        // digits from overflowing value.
        if (value > int64_t{INT32_MAX} + 1) return false;
    }
    if (i == digitsBegin || (!negative && value > INT32_MAX)) return false;
    while (blank()) ++i;
    return i == text.size();
}

bool IsDecimalNumber(std::string_view text) {
    std::string copy(text);
    for (char& c : copy) {
        if (c == ',') c = '.';
    }
    double number;
    int used = 0;
    // %n gives the count of characters consumed, so for "12.5 " the loop below starts at index 4
    // and finds only a blank.
    if (std::sscanf(copy.c_str(), "%lf%n", &number, &used) != 1) return false;
    for (size_t i = static_cast<size_t>(used); i < copy.size(); ++i) {
        if (copy[i] != ' ' && copy[i] != '\t') return false;
    }
    return true;
}

std::string IncrementTableText(const std::map<int32_t, int32_t>& table) {
    std::string text;
    // The map yields rates in ascending order, while each pair is written increment first: {0 ->
    // 5, 500 -> 9} becomes "5,0|9,500".
    for (const auto& [rate, increment] : table) {
        if (!text.empty()) text += '|';
        text += std::to_string(increment) + "," + std::to_string(rate);
    }
    return text;
}

namespace {

// The C atol rule (blanks, sign, digits), held to the 32-bit range so every build reads a
// huge value the same way.
int32_t ToInt32(const std::string& text) {
    // strtoll stops at the limits of long long for huge input, so the two clamps below still
    // apply; text without digits gives 0.
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Whether `text` begins with a decimal number (after blanks and a sign), as the integer
// reader takes it.
bool BeginsWithNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

}  // namespace

void ReadIncrementTable(const std::string& path, std::map<int32_t, int32_t>& table,
                        SettingsWarnings& warnings) {
    constexpr uint32_t kSize = 32768;
    std::unique_ptr<char[]> text(new char[kSize]);
    GetPrivateProfileStringA("GENERAL", "max-trans-count-increment", "", text.get(), kSize,
                             path.c_str());
    bool anyPair = false;
    bool allPairsWhole = true;
    for (const std::string& item : SplitList(text.get(), '|')) {
        std::vector<std::string> parts = SplitList(item, ',');
        // A bad item is skipped without ending the list. A plain "7" also lands here, with one
        // part, and leaves anyPair false.
        if (parts.size() != 2) {
            allPairsWhole = false;
            continue;
        }
        allPairsWhole = allPairsWhole && IsWholeNumber(parts[0]) && IsWholeNumber(parts[1]);
        // The rate is the key, so a later pair for the same rate replaces an earlier one.
        table[ToInt32(parts[1])] = ToInt32(parts[0]);
        anyPair = true;
    }
    const std::string_view value(text.get());
    // An empty or missing value is fine from the start, so the default of 10 is used without a
    // warning.
    bool fine = value.empty();
    if (anyPair) {
        // The size includes entries the caller passed in: "8,200" over {200 -> 6} collapses to {0
        // -> 8}, but over {0 -> 5, 200 -> 6} it only changes rate 200.
        if (table.size() == 1) {
            int32_t increment = table.begin()->second;
            table.clear();
            table[0] = increment;
        }
        fine = allPairsWhole;
    } else {
        // A plain number is the increment for every rate. A value that is not a number would
        // read as 0 and switch max-mode stepping off unnoticed; it keeps the default instead.
        table[0] = BeginsWithNumber(value)
                       ? strellix::platform::GetPrivateProfileIntA(
                             "GENERAL", "max-trans-count-increment", 10, path.c_str())
                       : 10;
        fine = fine || IsWholeNumber(value);
    }
    constexpr char kKey[] = "max-trans-count-increment";
    if (fine) {
        warnings.Fine(kKey);
    } else {
        warnings.Warn(kKey, value, "is neither a whole number nor a list of increment,rate pairs",
                      IncrementTableText(table));
    }
}

}  // namespace strellix
