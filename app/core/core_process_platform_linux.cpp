#include "core/core_process_platform.h"

#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>

namespace veldra::platform {

bool isProcessAlive(std::int64_t pid) {
  if (pid <= 0) return false;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno != ESRCH;  // EPERM: it exists under another account
}

void prepareCoreChild() { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }

}  // namespace veldra::platform
