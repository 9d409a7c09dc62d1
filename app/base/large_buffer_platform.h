#pragma once
// Makes the pages of a large buffer that is about to be written present in one step,
// instead of one page fault per page on first touch (costly on virtual machines).
// Qt-free; a hint only, failures are ignored.

#include <cstddef>

namespace veldra::platform {

void prefaultForWrite(void* data, std::size_t size);

// As prefaultForWrite without asking for large pages: where the kernel would compact memory
// to find them on a busy machine, which cost as much as the faults it saves (the spill reader).
void populateForWrite(void* data, std::size_t size);

// Lists of a few MB made and dropped every second (the live traffic pages) stay in the heap for
// the next one, instead of going back to the system and being faulted in again page by page,
// which made the slowest update frames. Call once at start, before other threads run.
void keepFreedHeapForReuse();

}  // namespace veldra::platform
