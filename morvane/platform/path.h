// Path texts: telling full paths from relative ones, joining, splitting and relating them.
//
// Two sets of rules exist, chosen by PathStyle; the program uses kNativePathStyle, tests may
// use either on any machine:
//  - kWindows: "\" and "/" both separate steps, "\" is written; a drive ("C:") or a double
//    separator ("\\server") starts a full path.
//  - kPosix: the same, except that "/" is written and a path that begins with "/" is full too.
// Both styles read "\" and "/" alike, so a scheme written for one system works on the other.
//
// These functions only look at the text; none of them touches the file system. They are pure
// and may be called from any thread.
#ifndef MORVANE_PLATFORM_PATH_H_
#define MORVANE_PLATFORM_PATH_H_

#include <optional>
#include <string>
#include <string_view>

namespace morvane {

enum class PathStyle { kWindows, kPosix };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::kPosix;
#endif

// The separator the style writes.
inline char PreferredSeparator(PathStyle style) {
    return style == PathStyle::kWindows ? '\\' : '/';
}

inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// True when `path` names a place without help from a current directory: it contains "\\",
// "//" or ":" anywhere, or (kPosix only) it begins with "/". Everything else, including a
// Windows path that begins with a single backslash, counts as relative.
bool IsFullPath(std::string_view path, PathStyle style = kNativePathStyle);

// The path with "." steps and empty steps removed and each ".." step taking away the step
// before it (never going above the root; a relative path keeps a leading ".."), written with
// the style's separator. The root ("C:\", "\\", "/" or "\") is kept. An empty path stays
// empty; a relative path that reduces to nothing becomes ".".
std::string CanonicalPath(std::string_view path, PathStyle style = kNativePathStyle);

// Joins a directory and a name and makes the result canonical:
//  - an empty `name` gives CanonicalPath(dir), an empty `dir` gives CanonicalPath(name);
//  - a `name` that is complete by itself (kWindows: it begins with a drive "X:" or with two
//    separators; kPosix: it begins with a separator) gives CanonicalPath(name);
//  - a `name` that begins with one separator (kWindows) is taken from the root of `dir`;
//  - otherwise `dir`, one separator and `name`.
// There is no length limit: a long result is handed to the system, which reports it.
std::string CombinePath(std::string_view dir, std::string_view name,
                        PathStyle style = kNativePathStyle);

// The relative path that leads from directory `base` to directory `dir`: "." when they are
// the same, ".\sub\deeper" (kPosix: "./sub/deeper") below it, "..\other" beside it. Steps are
// compared ignoring code page 1251 letter case for kWindows and exactly for kPosix. No result
// when the two have different roots (another drive, or one is relative and the other not).
std::optional<std::string> RelativePath(std::string_view base, std::string_view dir,
                                        PathStyle style = kNativePathStyle);

// The text before the last "\" or "/"; empty when there is none.
std::string DirectoryPart(std::string_view path);
// The text after the last "\" or "/"; the whole text when there is none.
std::string FileNamePart(std::string_view path);

// True when the two paths name the same place by their text: compared in canonical form,
// ignoring code page 1251 letter case for kWindows and exactly for kPosix.
bool SamePath(std::string_view a, std::string_view b, PathStyle style = kNativePathStyle);

// A text that is equal for two paths exactly when SamePath holds for them, so that many paths
// can be compared through a hash map or a sort: the canonical form, upper-cased for kWindows.
std::string PathKey(std::string_view path, PathStyle style = kNativePathStyle);

}  // namespace morvane

#endif  // MORVANE_PLATFORM_PATH_H_
