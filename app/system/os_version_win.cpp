/*
 * Looks up a version function in ntdll at run time and returns the major number it reports,
 * throwing when the function is missing or fails.
 */
#include "system/os_version_platform.h"

#include <windows.h>

#include <stdexcept>

namespace veldra::platform {

int windowsMajorVersion() {
  // RtlGetVersion reports the real version, unlike the manifest-bound GetVersionEx.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto fn = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                  : nullptr;
  if (!fn) throw std::out_of_range("RtlGetVersion is not available");
  OSVERSIONINFOW info = {};
  // Must be set before the call, as it tells RtlGetVersion which structure it gets.
  info.dwOSVersionInfoSize = sizeof(info);
  if (fn(&info) != 0) throw std::out_of_range("RtlGetVersion failed");
  return static_cast<int>(info.dwMajorVersion);
}

}  // namespace veldra::platform
