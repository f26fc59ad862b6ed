// The name of the machine the program runs on.
//
// Thread safety: any thread may call it.
#ifndef STRELLIX_PLATFORM_HOST_NAME_H_
#define STRELLIX_PLATFORM_HOST_NAME_H_

#include <string>

namespace strellix::platform {

// The computer's name (GetComputerNameA on Windows, gethostname elsewhere); "unknown" when
// the system gives none.
std::string HostName();

}  // namespace strellix::platform

#endif  // STRELLIX_PLATFORM_HOST_NAME_H_
