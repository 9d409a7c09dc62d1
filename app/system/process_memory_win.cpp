#include "system/process_memory_platform.h"

#include <windows.h>
#include <psapi.h>

namespace veldra::platform {

std::int64_t processResidentBytes() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  // The kernel32 entry needs no psapi import library.
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
  return static_cast<std::int64_t>(counters.WorkingSetSize);
}

}  // namespace veldra::platform
