// Replacing a file's whole content at once.
//
// Thread safety: any thread may call this; two calls on the same file at once must be kept
// apart by the caller (the temporary name is one per process).
#ifndef STRELLIX_PLATFORM_FILE_REPLACE_H_
#define STRELLIX_PLATFORM_FILE_REPLACE_H_

#include <string>
#include <string_view>

namespace strellix::platform {

// The temporary file ReplaceFileContent writes `path` through: beside it, named after this
// process, so that two programs never write the same one.
std::string TemporaryFileFor(const std::string& path);

// Writes `content` to TemporaryFileFor(path), flushes it to the disk and renames it over
// `path`, so that a reader (in any process) sees either the old or the new file, never a part
// of one, and a crash leaves the old file whole. Elsewhere than on Windows the new file keeps
// the old one's permissions. On Windows a rename that meets the file open in another program
// (a reader of the profile functions) is tried again for up to two seconds. Returns false,
// with the temporary file removed and `path` unchanged, when any step fails.
bool ReplaceFileContent(const std::string& path, std::string_view content);

}  // namespace strellix::platform

#endif  // STRELLIX_PLATFORM_FILE_REPLACE_H_
