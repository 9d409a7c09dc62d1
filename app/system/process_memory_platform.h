#pragma once
// The resident memory of the own process. Qt-free.
#include <cstdint>

namespace veldra::platform {

// Bytes of the own process resident in memory; 0 when the system does not say.
std::int64_t processResidentBytes();

}  // namespace veldra::platform
