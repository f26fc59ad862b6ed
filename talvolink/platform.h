// The few system services the terminal stand-in needs, behind one small layer: looking at
// paths and reading files (paths are 8-bit texts in the system's code page, as the caller
// passes them), and keeping the library's threads safe when the library is unloaded.
#ifndef TALVOLINK_PLATFORM_H_
#define TALVOLINK_PLATFORM_H_

#include <string>

namespace talvolink {

enum class PathKind { kMissing, kDirectory, kOther };

// What is at `path` now.
PathKind InspectPath(const std::string& path);

// `path` made absolute (and, where the system can, with links resolved), for telling whether
// two paths name the same directory. Returns `path` itself when that fails.
std::string FullPath(const std::string& path);

// `directory` and `name` joined with the system's separator.
std::string JoinPath(const std::string& directory, const std::string& name);

enum class ReadStatus { kOk, kMissing, kFailed };

// Reads the whole file, bytes unchanged. kMissing when there is no such file; kFailed (with
// the system's reason in `error`) when it exists but cannot be read.
ReadStatus ReadWholeFile(const std::string& path, std::string& contents, std::string& error);

// Asks the system for timers of about a millisecond while the process runs, so that waits
// for replies due in 1 or 2 ms are not stretched to the system's default tick (15.6 ms on
// Windows). Idempotent.
void UseFineTimers();

// A hint to the processor that the caller is spinning on a lock (the pause instruction on x86).
void SpinPause();

// Arranges for `stop` to run when the library is unloaded or the process ends normally,
// where that can be done safely: on Linux from the library's exit handler, which runs before
// the program's earlier static objects are destroyed. On Windows the library is instead kept
// loaded until the process ends and `stop` is never called: a DLL's static objects die inside
// the loader's detach notification, after ExitProcess has already ended every other thread,
// so joining or even locking there can hang; the system ends the threads itself.
// Call it at most once.
void StopThreadsAtUnload(void (*stop)());

}  // namespace talvolink

#endif  // TALVOLINK_PLATFORM_H_
