// Readers of the value forms settings.ini uses: lists, decimal numbers and the
// rate-increment table.
//
// Thread safety: any thread may call these; they share no state.
#ifndef STRELLIX_SETTINGS_VALUE_READERS_H_
#define STRELLIX_SETTINGS_VALUE_READERS_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace strellix {

class SettingsWarnings;

// The longest item SplitList returns; longer items are cut to this many characters.
inline constexpr size_t kMaxListItem = 1023;

// The items of `text` between the separators, in order. Empty items are kept ("A||B" gives
// three items) and a text without a separator is one item (an empty text one empty item).
// An item longer than kMaxListItem characters is cut to its first kMaxListItem characters.
std::vector<std::string> SplitList(std::string_view text, char separator);

// Reads `key` of `section` as a decimal number, a ',' counting as the decimal point. Returns
// false when the key is missing, empty or "-1" (the file's way of saying "not given"), and
// leaves `number` alone then. Text that is not a number also leaves `number` alone but still
// returns true.
bool ReadMandatoryNumber(const std::string& path, const char* section, const char* key,
                         double& number);

// Whether `text` is a whole number that fits 32 bits, as the integer reader takes it:
// optional blanks, an optional sign, decimal digits, optional blanks.
bool IsWholeNumber(std::string_view text);

// Whether `text` is a decimal number as ReadMandatoryNumber takes it, with nothing after it
// but blanks (',' or '.' as the decimal point).
bool IsDecimalNumber(std::string_view text);

// Merges max-trans-count-increment of [GENERAL] into `table` (rate -> increment): each
// "increment,rate" pair of the '|'-separated list sets the entry of that rate. A table left
// with one entry becomes {0 -> its increment}. A value without any such pair is read as one
// integer, the increment for every rate: it sets the entry of rate 0 (10 when the value is
// missing or does not begin with a number). A value that is neither one whole number nor a
// list of pairs of whole numbers gets a settings warning (settings_warnings.h) naming the
// table used.
void ReadIncrementTable(const std::string& path, std::map<int32_t, int32_t>& table,
                        SettingsWarnings& warnings);

// The table as the setting writes it: "increment,rate" pairs separated by '|'.
std::string IncrementTableText(const std::map<int32_t, int32_t>& table);

}  // namespace strellix

#endif  // STRELLIX_SETTINGS_VALUE_READERS_H_
