#include "base/large_buffer_platform.h"

namespace veldra::platform {

// Windows commits heap pages without a comparable per-page cost worth avoiding here.
void prefaultForWrite(void*, std::size_t) {}

void populateForWrite(void*, std::size_t) {}

void keepFreedHeapForReuse() {}

}  // namespace veldra::platform
