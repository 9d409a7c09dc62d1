#pragma once
// Gives back what the start-up left in the process once the program rests: the free pages of
// the heap, and the resident code and read-only pages of the program and its shared libraries,
// of which the start touches most (the kernel maps file pages in 64 KiB runs around each fault)
// but a resting window runs a small part. This shrinks the working set only: the pages stay in
// the page cache, and a page used again is mapped again on first use by a minor fault, with no
// read from disk. Only mappings that hold file pages alone are dropped, never one with a page of
// its own (relocated data, patched code) whose contents would be lost. Qt-free; failures are
// ignored.

#include <cstddef>

namespace veldra::platform {

struct RestingMemoryGiven {
  // Resident bytes handed back: of the program's code, and of its read-only data and the
  // libraries' code and read-only data.
  std::size_t codeBytes = 0;
  std::size_t libraryBytes = 0;
  bool heapTrimmed = false;
};

RestingMemoryGiven giveBackRestingMemory();

// The process's threads (the web engine starts dozens) share two heaps rather than each making
// its own: every heap keeps pages that its last freed blocks still touch, and a resting program
// kept that for each. Call once at start, before other threads run.
void shareHeapsBetweenThreads();

// When the program gives the resting memory back (every moment, in one place): once the start
// has settled after its first frame; when the support engine is about to load, and again once
// its start has settled; as its first view is made; and after the last of close-together page
// loads (or a shown chat being closed). Each engine child gives its loader's pages back first.
struct RestingMemorySchedule {
  // The sign-in page or home has its first figures by then.
  static constexpr int afterFirstFrameMs = 5000;
  static constexpr int afterEngineStartMs = 8000;
  // A page load runs much of the engine's code once (its start with the first load).
  static constexpr int afterPageLoadMs = 1500;
};

}  // namespace veldra::platform
