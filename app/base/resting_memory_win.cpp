#include "base/resting_memory.h"

namespace veldra::platform {

// Windows trims an idle process's working set itself.
RestingMemoryGiven giveBackRestingMemory() { return {}; }

void shareHeapsBetweenThreads() {}

}  // namespace veldra::platform
