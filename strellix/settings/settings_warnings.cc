#include "strellix/settings/settings_warnings.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Warnings {
    std::mutex mutex;  // guards everything below
    SettingsWarningSink sink;
    std::vector<std::string> kept;             // given while there was no sink
    std::map<std::string, std::string> given;  // key -> the text warned about
};

Warnings& State() {
    // Never destroyed: a worker may still reload while the program ends.
    static Warnings* warnings = new Warnings();
    return *warnings;
}

}  // namespace

void SetSettingsWarningSink(SettingsWarningSink sink) {
    Warnings& w = State();
    std::vector<std::string> kept;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.sink = sink;
        if (sink) kept.swap(w.kept);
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

void WarnSetting(std::string_view key, std::string_view text, std::string_view problem,
                 std::string_view used) {
    Warnings& w = State();
    const std::string line = SettingWarningText(key, text, problem, used);
    SettingsWarningSink sink;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        auto [it, added] = w.given.try_emplace(std::string(key), text);
        if (!added) {
            if (it->second == text) return;
            it->second = text;
        }
        if (!w.sink) {
            w.kept.push_back(line);
            return;
        }
        sink = w.sink;
    }
    sink(line);
}

void SettingIsFine(std::string_view key) {
    Warnings& w = State();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.given.erase(std::string(key));
}

void ResetSettingsWarnings() {
    Warnings& w = State();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.sink = nullptr;
    w.kept.clear();
    w.given.clear();
}
