/*
 * Asks the system for the machine's name, with a fixed word as fallback.
 */
#include "strellix/platform/host_name.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace strellix::platform {

std::string HostName() {
    char name[256] = {};
#ifdef _WIN32
    DWORD size = sizeof name;
    if (!::GetComputerNameA(name, &size) || size == 0) return "unknown";
    return std::string(name, size);
#else
    // The byte held back stays zero, ending a name cut without a terminator.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
    return std::string(name);
#endif
}

}  // namespace strellix::platform
