#pragma once
// Caps the memory of the calling process (Qt-free platform header). The script host calls
// it on itself before it runs a script, so that a script that allocates without end fails
// inside that process only.

#include <cstddef>

namespace kelvo {

// True when the limit is in force for the rest of the process's life. From then on, when
// the script engine's allocator gives up (it faults on purpose at kEngineOutOfMemoryAddress
// when the system refuses it memory), the process exits with `exhaustedStatus`.
bool limitOwnMemory(std::size_t bytes, int exhaustedStatus);

inline constexpr std::size_t kEngineOutOfMemoryAddress = 0xbbadbeef;

}  // namespace kelvo
