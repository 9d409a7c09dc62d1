/*
 * An empty counterpart, so callers need no platform check.
 */
#include "system/web_process_platform.h"

namespace veldra::platform {

void pointWebEngineAtOwnChild() {}

}  // namespace veldra::platform
