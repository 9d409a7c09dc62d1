/*
 * Checks process liveness through Win32 handles and exit codes.
 */
#include "core/core_process_platform.h"

#include <windows.h>

namespace veldra::platform {

bool isProcessAlive(std::int64_t pid) {
  if (pid <= 0) return false;
  HANDLE process = OpenProcess(0x1000 /* PROCESS_QUERY_LIMITED_INFORMATION */, FALSE, static_cast<DWORD>(pid));
  // An id with no process gives ERROR_INVALID_PARAMETER; other failures, such as denied access,
  // count as alive.
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const BOOL read = GetExitCodeProcess(process, &code);
  CloseHandle(process);
  if (!read) return true;
  return code == 259;  // STILL_ACTIVE
}

// Windows has no fork and exec step.
void prepareCoreChild() {}

}  // namespace veldra::platform
