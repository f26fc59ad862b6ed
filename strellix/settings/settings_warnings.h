// Warnings about values of settings.ini that the program does not take as written.
//
// A value that is not a number, or lies outside what its setting allows, still gets the
// program's rule (a default, a limit), but the operator is told: one warning per setting,
// naming the setting, the text read and the value used. Settings are read again at every
// reload (once a second during a run), so a warning is given once for a text; the same text
// read again is not repeated, a changed one warns again, and once the setting is fine a later
// bad text warns again.
//
// Thread safety: any thread (the loader runs on the window thread and on the worker). The
// sink is called without the object's lock held, from the thread that loads.
#ifndef STRELLIX_SETTINGS_SETTINGS_WARNINGS_H_
#define STRELLIX_SETTINGS_SETTINGS_WARNINGS_H_

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace strellix {

using SettingsWarningSink = std::function<void(const std::string& text)>;

// The text of a warning: WARNING: setting <key> = "<text>" <problem>; <used> is used.
std::string SettingWarningText(std::string_view key, std::string_view text,
                               std::string_view problem, std::string_view used);

// The warnings given so far about one settings block's values, and where they go.
class SettingsWarnings {
public:
    SettingsWarnings() = default;
    SettingsWarnings(const SettingsWarnings&) = delete;
    SettingsWarnings& operator=(const SettingsWarnings&) = delete;

    // Where warnings go (the front ends: a journal line, and on the console of the headless
    // program). Warnings given while there is no sink are kept and handed to the next sink at
    // once, so that those of the first load can follow the journal's "started" line. An empty
    // sink keeps them again. The caller keeps what the sink refers to alive until it sets
    // another one.
    void SetSink(SettingsWarningSink sink);

    // The loader: `key` read as `text` is not taken as written (`problem`, e.g. "is not a
    // whole number"); `used` is what the program uses instead. Warns unless this text of the
    // key was warned about already.
    void Warn(std::string_view key, std::string_view text, std::string_view problem,
              std::string_view used);
    // The loader: `key` is fine now (or not given).
    void Fine(std::string_view key);

private:
    std::mutex mutex_;  // guards everything below
    SettingsWarningSink sink_;
    std::vector<std::string> kept_;             // given while there was no sink
    std::map<std::string, std::string> given_;  // key -> the text warned about
};

}  // namespace strellix

#endif  // STRELLIX_SETTINGS_SETTINGS_WARNINGS_H_
