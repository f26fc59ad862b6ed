/*
 * Makes the folders a file will need and puts an unconverted file away, either by a move that
 * replaces or by adding a name that must be free. RunFolders passes just the first path of each
 * folder on to EnsureDirectories. Neither way of backing up creates folders, so the caller does
 * that first; both turn a system error into an exception.
 */
#include "morvane/driver/backup.h"

#include <stdexcept>
#include <vector>

#include "morvane/platform/path.h"

namespace morvane {

void EnsureDirectories(const std::string& path, const DriverContext& context) {
    std::vector<std::size_t> separators;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (IsPathSeparator(path[i])) separators.push_back(i);
    }
    // The deepest folder that exists already; the empty text before a leading separator is
    // no folder of its own.
    std::size_t first = 0;
    // Searches from the deepest folder up. For "/data/a/b/c.ini" with only "/data" present, the
    // separators are at 0, 5, 7 and 9; the hit at k = 1 gives first = 2, so "/data/a" and then
    // "/data/a/b" are made, parent before child.
    for (std::size_t k = separators.size(); k-- > 0;) {
        if (separators[k] > 0 && context.IsDirectory(path.substr(0, separators[k]))) {
            first = k + 1;
            break;
        }
    }
    for (std::size_t k = first; k < separators.size(); ++k) {
        if (separators[k] == 0) continue;
        const std::string folder = path.substr(0, separators[k]);
        if (context.IsDirectory(folder)) continue;
        context.fileSystem->MakeDirectory(context.FromProgramDirectory(folder));
    }
}

void RunFolders::EnsureFor(const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && !IsPathSeparator(path[end - 1])) --end;
    if (end == 0) return;  // a file name alone: no folder to make
    // Entered before the attempt to make the folder, so a failed attempt is not repeated in this
    // run. The key is the text up to and including the last separator.
    if (!ready_.insert(path.substr(0, end)).second) return;
    EnsureDirectories(path, context_);
}

void MoveToBackup(const std::string& inputPath, const std::string& backupPath,
                  const DriverContext& context) {
    const auto error = context.fileSystem->Move(inputPath, backupPath);
    if (!error) return;
    throw std::runtime_error("Unable to move file [" + inputPath + "] to [" + backupPath + "]." +
                             "Error is [" + std::to_string(error->code) + "][" + error->text + "]");
}

std::string NumberedBackupName(const std::string& backupPath, int n) {
    const std::size_t nameStart = backupPath.size() - FileNamePart(backupPath).size();
    std::size_t dot = backupPath.rfind('.');
    // A dot at nameStart opens a hidden name and one before it belongs to a folder; in both cases
    // the number goes at the very end.
    if (dot == std::string::npos || dot <= nameStart) dot = backupPath.size();
    return backupPath.substr(0, dot) + "." + std::to_string(n) + backupPath.substr(dot);
}

std::string KeepBackup(const std::string& inputPath, const std::string& backupPath,
                       const DriverContext& context) {
    // Enough for any number of runs in one second; a bound keeps a broken folder from
    // looping.
    constexpr int kMostNumbers = 9999;
    std::string candidate = backupPath;
    for (int n = 1;; ++n) {
        SystemError error;
        switch (context.fileSystem->AddName(inputPath, candidate, error)) {
            case NewNameStatus::kOk:
                return candidate;
            case NewNameStatus::kExists:
                break;
            case NewNameStatus::kFailed:
                throw std::runtime_error("Unable to move file [" + inputPath + "] to [" +
                                         candidate + "]." + "Error is [" +
                                         std::to_string(error.code) + "][" + error.text + "]");
        }
        // The first try carries no number, so n = 10000 is the try of number 9999, the last one.
        if (n > kMostNumbers) {
            throw std::runtime_error("Unable to move file [" + inputPath + "] to [" + candidate +
                                     "].Error is [0][every backup name is taken]");
        }
        // Built from backupPath, not from the last candidate, which would pile up numbers as in
        // "a.1.2.ini".
        candidate = NumberedBackupName(backupPath, n);
    }
}

}  // namespace morvane
