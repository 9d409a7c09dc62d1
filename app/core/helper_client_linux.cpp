/*
 * Supplies the helper's file name for Linux, without an extension.
 */
#include "core/helper_client_platform.h"

namespace veldra::platform {

const char* helperExecutableFileName() { return "VELDRAHelperService"; }

}  // namespace veldra::platform
