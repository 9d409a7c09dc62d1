/*
 * Reads one registry value and leaves its meaning to smartAppControlStateFromValue.
 */
#include "system/smart_app_control.h"

#include <windows.h>

namespace veldra {

SmartAppControlState readSmartAppControlState() {
  DWORD value = 0;
  DWORD size = sizeof(value);
  // The type flag makes the call fail for a value that is not a DWORD, so such a value ends as
  // unknown.
  const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\CI\\Policy",
                                      L"VerifiedAndReputablePolicyState", RRF_RT_REG_DWORD, nullptr, &value, &size);
  if (status != ERROR_SUCCESS) return smartAppControlStateFromValue(std::nullopt);
  return smartAppControlStateFromValue(static_cast<std::uint32_t>(value));
}

}  // namespace veldra
