// The version of this build of Morvane, as -version and the Windows version resource show it:
// X.Y.Z+g<the commit's first 7 hex digits>, "-dirty" appended when the build's sources differ
// from that commit; X.Y.Z alone when they were not a git checkout. Stamped at build time
// (cmake/version.cmake).
//
// Thread safety: any thread.
#ifndef MORVANE_PLATFORM_PROGRAM_VERSION_H_
#define MORVANE_PLATFORM_PROGRAM_VERSION_H_

namespace morvane {

// The stamped version text (static storage, never null).
const char* ProgramVersion();

}  // namespace morvane

#endif  // MORVANE_PLATFORM_PROGRAM_VERSION_H_
