/*
 * Returns a constant 0, meaning no Windows version, and never throws.
 */
#include "system/os_version_platform.h"

namespace veldra::platform {

int windowsMajorVersion() { return 0; }

}  // namespace veldra::platform
