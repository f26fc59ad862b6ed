// Where the running program lies.
//
// Thread safety: any thread may call these.
#ifndef STRELLIX_PLATFORM_PROGRAM_PATH_H_
#define STRELLIX_PLATFORM_PROGRAM_PATH_H_

#include <string>

namespace strellix::platform {

// The separator the system puts between folder names: '\' on Windows, '/' elsewhere.
char PathSeparator();

// The full path of the running program file, as the system reports it (GetModuleFileNameA on
// Windows, /proc/self/exe elsewhere). Empty when the system cannot tell.
std::string ProgramPath();

// The program path cut before its last '\' or '/': the folder of the program file. Empty
// when the program path is empty or has no separator.
std::string ProgramDirectory();

// The program file's name without its folder and its extension ("Strellix" for
// "C:\Tools\Strellix.exe"). Empty when the program path is empty.
std::string ProgramName();

// `path` made absolute against the current directory; a path that is already absolute
// ('/...' elsewhere; 'X:...', '\...' or '/...' on Windows) comes back unchanged. The text
// is otherwise left as it is (no '..' folding), so 8-bit names pass through.
std::string AbsolutePath(const std::string& path);

// Whether `path` is absolute in the sense of AbsolutePath.
bool IsAbsolutePath(const std::string& path);

// `path` taken relative to `folder`: an absolute or empty path comes back unchanged, a
// relative one is appended to `folder` with one separator. No '..' folding, as above.
std::string PathInFolder(const std::string& folder, const std::string& path);

// The folder of the file `path`: the text before its last '\' or '/'; empty without one.
std::string FolderOf(const std::string& path);

}  // namespace strellix::platform

#endif  // STRELLIX_PLATFORM_PROGRAM_PATH_H_
