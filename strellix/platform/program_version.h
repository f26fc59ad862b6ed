// The version of this build of Strellix, as --version, the window's About box, the results
// files and the Windows version resources show it: X.Y.Z+g<the commit's first 7 hex digits>,
// "-dirty" appended when the build's sources differ from that commit; X.Y.Z alone when they
// were not a git checkout. Stamped at build time (cmake/version.cmake).
//
// Thread safety: any thread.
#ifndef STRELLIX_PLATFORM_PROGRAM_VERSION_H_
#define STRELLIX_PLATFORM_PROGRAM_VERSION_H_

namespace strellix {

// The stamped version text (static storage, never null).
const char* ProgramVersion();

}  // namespace strellix

#endif  // STRELLIX_PLATFORM_PROGRAM_VERSION_H_
