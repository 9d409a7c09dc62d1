#include "runner/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>

namespace veldra::runner {

bool settleSessionBus(const std::string& address, const std::string& runtimeFolder) {
  if (!address.empty()) return true;
  struct stat st {};
  if (!runtimeFolder.empty() && ::stat((runtimeFolder + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  return false;
}

bool settleSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return settleSessionBus(address ? address : "", runtime ? runtime : "");
}

}  // namespace veldra::runner
