// The file-system steps of a run around reading and writing: creating the folders a file
// needs and moving an unconverted file into its backup folder.
//
// One thread.
#ifndef MORVANE_DRIVER_BACKUP_H_
#define MORVANE_DRIVER_BACKUP_H_

#include <string>

#include "morvane/driver/driver_context.h"

// Creates the missing folders above the file path `path` (never the last step, the file's
// name). Relative folders are taken under the program directory. Never fails: a folder that
// cannot be made shows later, when the file is moved or written.
void EnsureDirectories(const std::string& path, const DriverContext& context);

// Moves the unconverted file `inputPath` to `backupPath`, replacing a file that is there.
// Throws std::runtime_error "Unable to move file [<input>] to [<backup>].Error is [<system
// error code>][<system error text>]" on failure; the input file is then still in place.
void MoveToBackup(const std::string& inputPath, const std::string& backupPath,
                  const DriverContext& context);

#endif  // MORVANE_DRIVER_BACKUP_H_
