// Reading and writing INI ("profile") files the way the Windows profile functions do.
//
// On Windows the readers forward to the system's GetPrivateProfile*A. Elsewhere they are our
// own implementation of the behaviour the program relies on:
//   - section and key names compare case-insensitively (ASCII letters);
//   - the first matching section, and in it the first matching key, wins;
//   - a missing or unreadable file reads as a file without keys;
//   - names and values are trimmed of blanks; a line beginning with ';' is a comment;
//   - writing a key changes only that key's line (or adds it), keeping the rest of the file.
// Texts are 8-bit bytes (code page 1251 for the program's files) and pass through unchanged.
// `path` should be a full path: on Windows a bare file name means the Windows folder.
//
// The writer is ours on every system: the system's one rewrites the file in place, where a
// reader in another program could see half of it, and two programs writing at once could lose
// keys. Ours holds the file's update lock (file_lock.h) across processes for its
// read-modify-write and replaces the file at once (file_replace.h).
//
// Thread safety: any thread, and any number of programs, may call these. Reads see either the
// old or the new content of a file that is being rewritten, never a mixture.
#ifndef STRELLIX_PLATFORM_PROFILE_H_
#define STRELLIX_PLATFORM_PROFILE_H_

#include <cstdint>

namespace strellix::platform {

// Copies the value of `key` in `section` into `buffer` (size `size`, NUL-terminated, cut at
// size - 1 characters) and returns the number of characters copied. A value enclosed in
// matching single or double quotes loses the quotes. When the key is missing, or its line
// has no '=', `defaultValue` (nullptr = "") is copied instead, without its trailing blanks.
// Returns 0 and writes nothing when `buffer` is null or `size` is 0.
uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, uint32_t size, const char* path);

// The integer at the start of the value of `key`: optional blanks, an optional sign and
// decimal digits; a value that does not begin with a number gives 0. A missing key or an
// empty value gives `defaultValue`. Values beyond 32 bits wrap around.
int32_t GetPrivateProfileIntA(const char* section, const char* key, int32_t defaultValue,
                              const char* path);

// Fills `buffer` with the lines of `section` as "key=value\0key=value\0\0" (comments and empty
// lines left out, names and values trimmed, a line without '=' as it is) and returns the
// length without the final NUL. When the lines do not fit, the buffer holds as much as fits,
// ended by two NULs, and the result is `size` - 2. A missing section gives "\0\0" and 0.
uint32_t GetPrivateProfileSectionA(const char* section, char* buffer, uint32_t size,
                                   const char* path);

// Sets `key` in `section` to `value`, creating the section, the key or the file as needed;
// every other line of the file stays as it was. Returns false when the file cannot be
// written (nothing is changed then). `section`, `key` and `value` must not be null. Leaves
// the lock file "<path>.lock" beside the file (file_lock.h).
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* path);

}  // namespace strellix::platform

#endif  // STRELLIX_PLATFORM_PROFILE_H_
