#include "base/resting_memory.h"

#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace veldra::platform {

namespace {

struct Mapping {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  std::size_t resident = 0;
  bool fileOnly = false;  // a read-only mapping of a file whose resident pages are all the file's
};

// The process's mappings as /proc/self/smaps lists them. A private file mapping holds a page of
// its own once it is written (relocations, patched code); smaps counts those as "Anonymous".
std::vector<Mapping> readMappings() {
  std::vector<Mapping> mappings;
  FILE* smaps = std::fopen("/proc/self/smaps", "re");
  if (!smaps) return mappings;
  char* line = nullptr;
  std::size_t size = 0;
  bool candidate = false;
  while (::getline(&line, &size, smaps) > 0) {
    unsigned long begin = 0, end = 0;
    char perms[8] = {};
    int pathAt = 0;
    if (line[0] >= 'A' && line[0] <= 'Z') {
      long anonymous = 0, rss = 0;
      if (candidate && std::sscanf(line, "Rss: %ld", &rss) == 1) mappings.back().resident = std::size_t(rss) * 1024;
      if (candidate && std::sscanf(line, "Anonymous: %ld", &anonymous) == 1) {
        mappings.back().fileOnly = anonymous == 0;
        candidate = false;
      }
    } else if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &begin, &end, perms, &pathAt) == 3) {
      mappings.push_back({begin, end, 0, false});
      candidate = pathAt > 0 && line[pathAt] == '/' && perms[0] == 'r' && perms[1] == '-' && perms[3] == 'p';
    }
  }
  std::free(line);
  std::fclose(smaps);
  return mappings;
}

struct Pass {
  std::uintptr_t page = 4096;
  bool first = true;
  bool mapped = false;
  std::vector<Mapping> mappings;
  RestingMemoryGiven given;
};

// Drops the resident pages of [begin, end) where it lies in file-only mappings; returns about
// how many bytes were resident there.
std::size_t dropFilePages(const Pass& pass, std::uintptr_t begin, std::uintptr_t end) {
  std::size_t dropped = 0;
  for (const Mapping& mapping : pass.mappings) {
    const std::uintptr_t from = std::max(begin, mapping.begin);
    const std::uintptr_t to = std::min(end, mapping.end);
    if (!mapping.fileOnly || from >= to) continue;
    if (mapping.resident == 0) continue;
    if (::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0)
      dropped += mapping.resident / ((mapping.end - mapping.begin) / pass.page) * ((to - from) / pass.page);
  }
  return dropped;
}

// Each loaded object's segments that are never written: its code and read-only data, less the
// part that is relocated before it is made read-only.
int giveBackObject(dl_phdr_info* info, std::size_t, void* data) {
  auto* pass = static_cast<Pass*>(data);
  // Read while the loader's lock is held, so no object comes or goes before the advice.
  if (!pass->mapped) {
    pass->mappings = readMappings();
    pass->mapped = true;
  }
  const bool program = pass->first;  // the first object listed is the program itself
  pass->first = false;
  const std::uintptr_t page = pass->page;
  std::uintptr_t relroBegin = 0, relroEnd = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_GNU_RELRO) continue;
    relroBegin = (info->dlpi_addr + segment.p_vaddr) & ~(page - 1);
    relroEnd = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz + page - 1) & ~(page - 1);
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W)) continue;
    // Inward: a page shared with a neighbouring segment is left alone.
    const std::uintptr_t begin = (info->dlpi_addr + segment.p_vaddr + page - 1) & ~(page - 1);
    const std::uintptr_t end = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz) & ~(page - 1);
    std::size_t dropped = 0;
    if (relroEnd <= begin || relroBegin >= end) {
      dropped = dropFilePages(*pass, begin, end);
    } else {
      if (relroBegin > begin) dropped += dropFilePages(*pass, begin, relroBegin);
      if (relroEnd < end) dropped += dropFilePages(*pass, relroEnd, end);
    }
    if (program && (segment.p_flags & PF_X))
      pass->given.codeBytes += dropped;
    else
      pass->given.libraryBytes += dropped;
  }
  return 0;
}

}  // namespace

void shareHeapsBetweenThreads() {
#ifdef __GLIBC__
  ::mallopt(M_ARENA_MAX, 2);
#endif
}

RestingMemoryGiven giveBackRestingMemory() {
  Pass pass;
  pass.page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
#ifdef __GLIBC__
  pass.given.heapTrimmed = ::malloc_trim(0) != 0;
#endif
  ::dl_iterate_phdr(giveBackObject, &pass);
  return pass.given;
}

}  // namespace veldra::platform
