/*
 * Returns the version text defined in the build's stamped header.
 */
#include "strellix/platform/program_version.h"

#include "strellix/platform/version_stamp.h"

namespace strellix {

const char* ProgramVersion() { return STRELLIX_VERSION_TEXT; }

}  // namespace strellix
