// Loading, refreshing and saving settings.ini.
//
// Thread safety: LoadSettings and RefreshSettings run on the window thread while no run is
// active, and on the worker during a run, each with the sender it owns (trans_sender.h).
// The settings block they write is atomic (settings_block.h). SaveSettings and
// SaveFirstTransId run on the window thread.
#ifndef STRELLIX_SETTINGS_LOAD_SETTINGS_H_
#define STRELLIX_SETTINGS_LOAD_SETTINGS_H_

#include <string>

namespace strellix {

class TransSender;
class DialogModel;
struct SettingsBlock;
class TerminalLink;

// Reads settings.ini (SettingsPath) into `settings` and `sender`; returns true when the
// settings are usable. The first load (`firstLoad`, when the window opens) also reads
// AppTitle, the rate, the threshold and the seven option flags, and does not connect; a
// reload keeps those as the window has them, and connects to the terminal through `link`.
// With order statistics on (calc-orders-stat), every accepted security is subscribed to its
// order events through `link`. The steps run in
// a fixed order and a failing step ends the load, so later keys keep their previous values.
// On failure `error` holds the operator's message (code page 1251); it may hold messages of
// rejected classes on success too.
bool LoadSettings(bool firstLoad, SettingsBlock& settings, strellix::TerminalLink& link,
                  TransSender& sender, std::string& error);

// Copies the check boxes 1034, 1040 and 1050 of `model` into calc-orders-stat,
// write-transactions-to-log and write-orders-to-log, then reloads (LoadSettings in reload
// mode). On failure shows the error in a message box ("Error", error icon, owned by the main
// window) through `model` and returns false.
bool RefreshSettings(SettingsBlock& settings, strellix::DialogModel& model,
                     strellix::TerminalLink& link, TransSender& sender);

// Writes trans-per-second, trans-threshold and the seven option flags of `settings` to
// [GENERAL]. Returns false when a write failed.
bool SaveSettings(const SettingsBlock& settings);

// Writes first-trans-id = the next TRANS_ID of `settings` to [GENERAL] (Stop). Returns false
// when it failed.
bool SaveFirstTransId(const SettingsBlock& settings);

// The end of a run: first-trans-id as SaveFirstTransId, then trans-per-second (the rate
// `settings` holds, which the caller has set back from a max-mode rate). Returns false when
// a write failed.
bool SaveRunEnd(const SettingsBlock& settings);

}  // namespace strellix

#endif  // STRELLIX_SETTINGS_LOAD_SETTINGS_H_
