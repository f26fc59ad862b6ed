#include "strellix/settings/value_readers.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "strellix/platform/profile.h"

using strellix::platform::GetPrivateProfileStringA;

std::vector<std::string> SplitList(std::string_view text, char separator) {
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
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
    GetPrivateProfileStringA(section, key, "-1", text, sizeof text, path.c_str());
    std::string_view value(text);
    if (value.empty() || value == "-1") return false;
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == ',') *p = '.';
    }
    double scanned;
    if (std::sscanf(text, "%lf", &scanned) == 1) number = scanned;
    return true;
}

namespace {

// The C atol rule (blanks, sign, digits), held to the 32-bit range so every build reads a
// huge value the same way.
int32_t ToInt32(const std::string& text) {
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

void ReadIncrementTable(const std::string& path, std::map<int32_t, int32_t>& table) {
    constexpr uint32_t kSize = 32768;
    std::unique_ptr<char[]> text(new char[kSize]);
    GetPrivateProfileStringA("GENERAL", "max-trans-count-increment", "", text.get(), kSize,
                             path.c_str());
    bool anyPair = false;
    for (const std::string& item : SplitList(text.get(), '|')) {
        std::vector<std::string> parts = SplitList(item, ',');
        if (parts.size() != 2) continue;
        table[ToInt32(parts[1])] = ToInt32(parts[0]);
        anyPair = true;
    }
    if (anyPair) {
        if (table.size() == 1) {
            int32_t increment = table.begin()->second;
            table.clear();
            table[0] = increment;
        }
        return;
    }
    // A plain number is the increment for every rate. A value that is not a number would
    // read as 0 and switch max-mode stepping off unnoticed; it keeps the default instead.
    table[0] = BeginsWithNumber(text.get())
                   ? strellix::platform::GetPrivateProfileIntA(
                         "GENERAL", "max-trans-count-increment", 10, path.c_str())
                   : 10;
}
