/*
 * Builds one line for a setting value that was not taken as written and hands it to the sink, or
 * holds it until a sink is set. Warn and Fine share a map from key to the last text warned about,
 * which decides whether a line is due.
 */
#include "strellix/settings/settings_warnings.h"

#include <utility>

namespace strellix {

void SettingsWarnings::SetSink(SettingsWarningSink sink) {
    std::vector<std::string> kept;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sink_ = sink;
        // Emptying the list in the same locked step that installs the sink means a kept line is
        // delivered once and in order.
        if (sink) kept.swap(kept_);
    }
    for (const std::string& text : kept) sink(text);
}

std::string SettingWarningText(std::string_view key, std::string_view text,
                               std::string_view problem, std::string_view used) {
    std::string line = "WARNING: setting ";
    line.append(key).append(" = \"").append(text).append("\" ").append(problem);
    line.append("; ").append(used).append(" is used.");
    return line;
}

void SettingsWarnings::Warn(std::string_view key, std::string_view text, std::string_view problem,
                            std::string_view used) {
    const std::string line = SettingWarningText(key, text, problem, used);
    SettingsWarningSink sink;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An existing entry is left untouched here, so the earlier text can still be compared.
        auto [it, added] = given_.try_emplace(std::string(key), text);
        if (!added) {
            if (it->second == text) return;
            it->second = text;
        }
        if (!sink_) {
            kept_.push_back(line);
            return;
        }
        sink = sink_;
    }
    sink(line);
}

void SettingsWarnings::Fine(std::string_view key) {
    std::lock_guard<std::mutex> lock(mutex_);
    given_.erase(std::string(key));
}

}  // namespace strellix
