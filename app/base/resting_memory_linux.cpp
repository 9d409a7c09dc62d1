#include "base/resting_memory.h"

#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace veldra::platform {

namespace {

struct CodeRange {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
};

// The executable segment of the program itself (the first object listed; shared libraries
// are left alone, their pages serve other processes too).
int findProgramCode(dl_phdr_info* info, std::size_t, void* data) {
  auto* range = static_cast<CodeRange*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) && !(segment.p_flags & PF_W)) {
      range->begin = info->dlpi_addr + segment.p_vaddr;
      range->end = range->begin + segment.p_memsz;
      break;
    }
  }
  return 1;
}

}  // namespace

RestingMemoryGiven giveBackRestingMemory() {
  RestingMemoryGiven given;
#ifdef __GLIBC__
  given.heapTrimmed = ::malloc_trim(0) != 0;
#endif
  CodeRange range;
  ::dl_iterate_phdr(findProgramCode, &range);
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (range.begin + page - 1) & ~(page - 1);
  const std::uintptr_t end = range.end & ~(page - 1);
  // A read-only file mapping holds no page of its own: dropping it loses nothing.
  if (end > begin && ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0) given.codeBytes = end - begin;
  return given;
}

}  // namespace veldra::platform
