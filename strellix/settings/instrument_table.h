// Reading the instrument table ([CLASSES], the class sections and the security sections of
// settings.ini).
//
// While reading, every accepted security is subscribed for order events through the
// installed terminal link when calc-orders-stat is on.
//
// Thread safety: the caller owns the table; the loaders share no other state.
#ifndef STRELLIX_SETTINGS_INSTRUMENT_TABLE_H_
#define STRELLIX_SETTINGS_INSTRUMENT_TABLE_H_

#include <string>
#include <string_view>
#include <vector>

#include "strellix/settings/class_info.h"

namespace strellix {

class SettingsWarnings;
class TerminalLink;

// Reads every class named in `section`, the [CLASSES] section as the profile functions return
// it ("name=A|B\0name=C\0\0"; the names before '=' do not matter). An accepted class replaces
// the table's entry with the same code in its place, or is appended; entries already in the
// table stay otherwise. The message of each rejected class, followed by "\n", is appended to
// `error`. Returns whether the table holds at least one class afterwards. Warnings about
// values go to `warnings`. With a
// `subscriber`, every accepted security is subscribed to its order events through it.
bool LoadClasses(const std::string& path, std::string_view section, std::vector<ClassInfo>& table,
                 std::string& error, SettingsWarnings& warnings,
                 strellix::TerminalLink* subscriber);

// Reads class `code` into the empty `info` from its class section and security sections.
// Returns true when the class is usable (at least one security accepted, ACCOUNT given);
// otherwise `message` holds the reason. A security is left out when SecurityInfo::Load
// rejects it or when its quantity range is empty (maximum below minimum, or with QTY_SCALE
// above 0 a QTY_STEP of 0 or less), after the class MIN_QTY/MAX_QTY have filled it in.
// With a `subscriber`, every accepted security is subscribed to its order events through it.
bool LoadClass(const std::string& path, const std::string& code, ClassInfo& info,
               std::string& message, SettingsWarnings& warnings,
               strellix::TerminalLink* subscriber);

}  // namespace strellix

#endif  // STRELLIX_SETTINGS_INSTRUMENT_TABLE_H_
