// The check is the system layer's (it also guards pkexec); the program exports it by name.
#include "runner/protected_location.h"
#include "system/elevation_platform.h"

namespace veldra::runner {

bool isProtectedHelperLocation(const std::string& path) {
  return platform::protectedHelperLocation(path).value_or(false);
}

}  // namespace veldra::runner

// Looked up by name in the program's own process before the helper service is installed.
extern "C" __attribute__((visibility("default"))) int veldra_protected_helper_location(const char* path) {
  return path && veldra::runner::isProtectedHelperLocation(path) ? 1 : 0;
}
