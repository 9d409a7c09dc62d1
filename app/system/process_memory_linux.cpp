#include "system/process_memory_platform.h"

#include <unistd.h>

#include <cstdio>

namespace veldra::platform {

std::int64_t processResidentBytes() {
  // The second field of statm is the resident set in pages.
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long long size = 0, resident = 0;
  const int read = std::fscanf(f, "%lld %lld", &size, &resident);
  std::fclose(f);
  if (read != 2) return 0;
  return static_cast<std::int64_t>(resident) * static_cast<std::int64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace veldra::platform
