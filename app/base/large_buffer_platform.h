#pragma once
// Makes the pages of a large buffer that is about to be written present in one step,
// instead of one page fault per page on first touch (costly on virtual machines).
// Qt-free; a hint only, failures are ignored.

#include <cstddef>

namespace veldra::platform {

void prefaultForWrite(void* data, std::size_t size);

}  // namespace veldra::platform
