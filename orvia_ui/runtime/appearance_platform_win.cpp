/*
 * Answers from one registry DWORD, where 0 means dark and any other number light; a missing value
 * or one of another type gives none.
 */
#include "orvia_ui/runtime/appearance_platform.h"

#include <windows.h>

namespace orvia::platform {

std::optional<bool> readDesktopPrefersDark() {
  DWORD value = 1;
  DWORD size = sizeof value;
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value == 0;
}

}  // namespace orvia::platform
