#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "helper_error.h"
#include "platform.h"
#include "system/protected_tree_platform.h"

namespace veldra::helper {

std::filesystem::path currentExecutablePath() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw HelperError::fromOs(ec.value());
  return path;
}

std::string processAccountSid(uint32_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  if (!status) throw HelperError::fromOs(ESRCH);
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Uid:", 0) == 0) {
      std::istringstream fields(line.substr(4));
      unsigned long uid = 0;
      if (fields >> uid) return "S-1-22-1-" + std::to_string(uid);
    }
  }
  throw HelperError::fromOs(EIO);
}

// The program's own check (it decides before it starts the helper elevated): one rule, so the
// two never disagree about a folder.
bool isProtectedHelperLocation(const std::filesystem::path& path) {
  return veldra::platform::protectedHelperLocation(path.string()).value_or(false);
}

}  // namespace veldra::helper
