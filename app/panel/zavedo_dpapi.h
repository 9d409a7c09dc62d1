#pragma once
// DPAPI protection in the current user's scope (Windows). Qt-free so the unit cross-checks
// with MinGW.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veldra::zavedo_dpapi {

enum class Outcome { ok, failed };

// Protects or unprotects `size` bytes; on success `out` holds the result. Every native
// buffer that held plain bytes is overwritten with zeros before it is released.
Outcome transform(const std::uint8_t* data, std::size_t size, bool protect, std::vector<std::uint8_t>& out);

}  // namespace veldra::zavedo_dpapi
