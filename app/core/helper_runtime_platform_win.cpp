/*
 * Reads two sets of values under HKEY_LOCAL_MACHINE, asking for the 64-bit registry view so that a
 * 32-bit build finds the same keys. Each reader opens its key, queries it and closes it before
 * returning, and a value that cannot be read becomes an empty optional. A key that fails to open
 * gives an empty install record, while the port reader throws unless the key is simply absent.
 */
#include <windows.h>

#include <stdexcept>
#include <string>

#include "base/windows_text.h"
#include "core/helper_runtime_platform.h"

namespace veldra::platform {

namespace {
std::optional<std::string> readText(HKEY key, const wchar_t* name) {
  DWORD size = 0;
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  // Sizes are in bytes: if a four-character text reports 10, this makes 6 characters, 12 bytes are
  // offered below, and the final resize cuts back to 4.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  size = DWORD(value.size() * sizeof(wchar_t));
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, value.data(), &size) != ERROR_SUCCESS) return std::nullopt;
  value.resize(wcsnlen(value.c_str(), value.size()));
  return narrow(value);
}
}  // namespace

std::optional<std::int64_t> readHelperPortRecord() {
  HKEY key = nullptr;
  const LSTATUS opened =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\VELDRAHelperService\\Runtime", 0,
                    KEY_READ | KEY_WOW64_64KEY, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (opened != ERROR_SUCCESS) throw std::runtime_error("cannot open the helper's runtime key");
  // The helper writes a DWORD; a decimal string is read as well.
  std::optional<std::int64_t> port;
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(key, nullptr, L"Port", RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS) {
    port = value;
  } else if (const auto text = readText(key, L"Port");
             text && !text->empty() && text->size() <= 18 && text->find_first_not_of("0123456789") == std::string::npos) {
    // Eighteen digits at most fit in 64 bits, so stoll cannot throw here and skip RegCloseKey.
    port = std::stoll(*text);
  }
  RegCloseKey(key);
  return port;
}

HelperInstallRecord readHelperInstallRecord() {
  HelperInstallRecord record;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VELDRA\\TUN", 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return record;
  }
  record.appPath = readText(key, L"AppPath");
  record.helperPath = readText(key, L"HelperPath");
  RegCloseKey(key);
  return record;
}

}  // namespace veldra::platform
