/*
 * Returns the version text fixed at compile time by MORVANE_VERSION_TEXT.
 */
#include "morvane/platform/program_version.h"

#include "morvane/platform/version_stamp.h"

namespace morvane {

const char* ProgramVersion() { return MORVANE_VERSION_TEXT; }

}  // namespace morvane
