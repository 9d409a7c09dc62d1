#include "base/large_buffer_platform.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

#include <utility>

namespace veldra::platform {

namespace {

// The whole pages inside [data, data + size), when the range is large enough to be worth a call;
// empty otherwise.
std::pair<void*, std::size_t> wholePages(void* data, std::size_t size) {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::size_t kWorthIt = 1u << 20;
  if (size < kWorthIt) return {nullptr, 0};
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
  if (end <= begin) return {nullptr, 0};
  return {reinterpret_cast<void*>(begin), end - begin};
}

}  // namespace

void prefaultForWrite(void* data, std::size_t size) {
  const auto [start, length] = wholePages(data, size);
  if (length == 0) return;
  ::madvise(start, length, MADV_HUGEPAGE);
  ::madvise(start, length, MADV_POPULATE_WRITE);
}

void populateForWrite(void* data, std::size_t size) {
  const auto [start, length] = wholePages(data, size);
  if (length == 0) return;
  ::madvise(start, length, MADV_POPULATE_WRITE);
}

void keepFreedHeapForReuse() {
#ifdef __GLIBC__
  // Blocks up to 8 MB come from the heap rather than their own mapping, and up to 32 MB of
  // free heap top stays mapped (fixed values also end glibc's own threshold moves).
  ::mallopt(M_MMAP_THRESHOLD, 8 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

}  // namespace veldra::platform
