#pragma once
// Gives back what the start-up left in the process once the program rests: the free pages of
// the heap, and the program's own code pages, of which the start touches most (the kernel
// maps code in 64 KiB runs around each page run) but a resting window runs a small part.
// The code stays in the page cache: a page run again is mapped again on its first use, with
// no read from disk. Qt-free; failures are ignored.

#include <cstddef>

namespace veldra::platform {

struct RestingMemoryGiven {
  std::size_t codeBytes = 0;  // the program's code range handed back
  bool heapTrimmed = false;
};

RestingMemoryGiven giveBackRestingMemory();

}  // namespace veldra::platform
