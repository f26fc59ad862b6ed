// A file system in memory for the driver's tests: kinds and listings set by the test, folder
// creations and moves recorded. Paths are compared as exact texts.
#ifndef MORVANE_DRIVER_FAKE_FILE_SYSTEM_H_
#define MORVANE_DRIVER_FAKE_FILE_SYSTEM_H_

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morvane/platform/file_system.h"

namespace morvane {

class FakeFileSystem : public FileSystem {
public:
    // Lists `names` in `dir` (in this order); a name ending in "/" is a folder.
    void SetListing(const std::string& dir, std::vector<std::string> names) {
        std::vector<DirectoryEntry>& entries = listings[dir];
        entries.clear();
        for (std::string& name : names) {
            const bool folder = !name.empty() && name.back() == '/';
            if (folder) name.pop_back();
            entries.push_back({name, folder});
        }
    }

    PathKind Kind(const std::string& path) override {
        const auto found = kinds.find(path);
        return found == kinds.end() ? PathKind::kMissing : found->second;
    }
    bool MakeDirectory(const std::string& path) override {
        made.push_back(path);
        kinds[path] = PathKind::kDirectory;
        return true;
    }
    bool ListDirectory(const std::string& dir, std::vector<DirectoryEntry>& entries) override {
        listed.push_back(dir);
        const auto found = listings.find(dir);
        entries = found == listings.end() ? std::vector<DirectoryEntry>{} : found->second;
        return found != listings.end();
    }
    std::optional<SystemError> Move(const std::string& from, const std::string& to) override {
        moves.emplace_back(from, to);
        return moveError;
    }

    // A name in `kinds` (anything) is taken; a new name becomes a file.
    NewNameStatus AddName(const std::string& from, const std::string& to,
                          SystemError& error) override {
        if (Kind(to) != morvane::PathKind::kMissing) return morvane::NewNameStatus::kExists;
        if (addNameError) {
            error = *addNameError;
            return morvane::NewNameStatus::kFailed;
        }
        named.emplace_back(from, to);
        kinds[to] = PathKind::kFile;
        return morvane::NewNameStatus::kOk;
    }
    std::optional<SystemError> Remove(const std::string& path) override {
        removed.push_back(path);
        kinds.erase(path);
        return std::nullopt;
    }

    std::map<std::string, PathKind> kinds;
    std::map<std::string, std::vector<DirectoryEntry>> listings;
    std::vector<std::string> made;
    std::vector<std::string> listed;
    std::vector<std::pair<std::string, std::string>> moves;
    std::optional<SystemError> moveError;
    std::vector<std::pair<std::string, std::string>> named;
    std::vector<std::string> removed;
    std::optional<SystemError> addNameError;
};

}  // namespace morvane

#endif  // MORVANE_DRIVER_FAKE_FILE_SYSTEM_H_
