/*
 * Copies the input, runs it through DPAPI with prompts forbidden, and copies the system's buffer
 * into `out`, which stays unchanged on failure.
 */
#include "panel/zavedo_dpapi.h"

#include <windows.h>
#include <dpapi.h>

#include <cstring>

namespace veldra::zavedo_dpapi {

Outcome transform(const std::uint8_t* data, std::size_t size, bool protect, std::vector<std::uint8_t>& out) {
  // DATA_BLOB counts bytes in 32 bits; a size of 0x100000001 would otherwise shrink to 1.
  if (size > 0xFFFFFFFFu) return Outcome::failed;
  std::vector<std::uint8_t> input(data, data + size);
  DATA_BLOB in{static_cast<DWORD>(input.size()), input.empty() ? nullptr : input.data()};
  DATA_BLOB result{0, nullptr};
  const BOOL ok = protect ? CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &result)
                          : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &result);
  // Comes before the result check, so the plain copy is wiped on failure too.
  if (protect) SecureZeroMemory(input.data(), input.size());
  if (!ok) return Outcome::failed;
  out.assign(result.pbData, result.pbData + result.cbData);
  if (!protect) SecureZeroMemory(result.pbData, result.cbData);
  LocalFree(result.pbData);
  return Outcome::ok;
}

}  // namespace veldra::zavedo_dpapi
