// The file-system steps of a run around reading and writing: creating the folders a file
// needs and moving an unconverted file into its backup folder.
//
// One thread.
#ifndef MORVANE_DRIVER_BACKUP_H_
#define MORVANE_DRIVER_BACKUP_H_

#include <string>
#include <unordered_set>

#include "morvane/driver/driver_context.h"

namespace morvane {

// Creates the missing folders above the file path `path` (never the last step, the file's
// name). Relative folders are taken under the program directory. Never fails: a folder that
// cannot be made shows later, when the file is moved or written.
void EnsureDirectories(const std::string& path, const DriverContext& context);

// EnsureDirectories for the files of one run: a folder made or found once is taken as there
// for the rest of the run, so thousands of files in one folder look at it once.
class RunFolders {
public:
    explicit RunFolders(const DriverContext& context) : context_(context) {}
    void EnsureFor(const std::string& path);

private:
    const DriverContext& context_;
    std::unordered_set<std::string> ready_;  // the folders of the paths handled so far
};

// Moves the unconverted file `inputPath` to `backupPath`, replacing a file that is there.
// Throws std::runtime_error "Unable to move file [<input>] to [<backup>].Error is [<system
// error code>][<system error text>]" on failure; the input file is then still in place.
void MoveToBackup(const std::string& inputPath, const std::string& backupPath,
                  const DriverContext& context);

// The name a backup takes when `backupPath` is taken already: the counter `n` (1, 2, ...)
// and a dot before the file name's extension ("a.ini" -> "a.1.ini"), or after a name without
// one ("conf" -> "conf.1"; a name's leading dot does not start an extension).
std::string NumberedBackupName(const std::string& backupPath, int n);

// Keeps the unconverted file `inputPath` in the backup folder under the first free name of
// `backupPath`, NumberedBackupName(backupPath, 1), 2, ...: an existing file there is never
// replaced, so two runs within one second keep both originals. The input stays in place:
// the backup is a hard link to it or, where the system cannot link, a whole copy. Returns the
// name used. Throws std::runtime_error "Unable to move file [<input>] to [<backup>].Error is
// [<code>][<text>]" (the name tried last) when no backup could be made.
std::string KeepBackup(const std::string& inputPath, const std::string& backupPath,
                       const DriverContext& context);

}  // namespace morvane

#endif  // MORVANE_DRIVER_BACKUP_H_
