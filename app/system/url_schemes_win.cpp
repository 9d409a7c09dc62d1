// Handlers of the URL schemes in the current user's classes.
#include <windows.h>

#include <stdexcept>

#include "base/windows_text.h"
#include "system/url_schemes_platform.h"

namespace veldra::platform {

namespace {

// Closes its registry key at the end of the scope, so an early return or a throw from check()
// leaves no handle open. A key that was never opened stays null and is skipped.
struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

// The registry calls return their error code instead of setting the thread's last error, so the
// status goes into the message directly.
void check(LSTATUS status, const char* what) {
  if (status != ERROR_SUCCESS) throw std::runtime_error(std::string(what) + " failed with " + std::to_string(status));
}

}  // namespace

bool hasUrlSchemeHandler(const std::string& scheme) {
  // The two trees the classes root merges, read one by one: the user's registrations over the
  // machine's (Wine's classes root shows only the machine's).
  const std::wstring name = L"Software\\Classes\\" + wide(scheme);
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    Key key;
    // Passing null for the data and its size asks only whether the value exists, so its content
    // does not matter.
    if (RegOpenKeyExW(root, name.c_str(), 0, KEY_READ, &key.h) == ERROR_SUCCESS &&
        RegQueryValueExW(key.h, L"URL Protocol", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
      return true;
    }
    // A key without the "URL Protocol" mark still counts when its open command has a default
    // value, which the null value name selects.
    Key command;
    if (RegOpenKeyExW(root, (name + L"\\shell\\open\\command").c_str(), 0, KEY_READ, &command.h) == ERROR_SUCCESS &&
        RegQueryValueExW(command.h, nullptr, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
      return true;
    }
  }
  return false;
}

void registerUrlSchemeHandler(const std::string&, const std::string& protocolKey, const std::string& command,
                              const std::string&) {
  Key key;
  // RegCreateKeyExW opens a key that already exists, so registering again overwrites the earlier
  // values.
  check(RegCreateKeyExW(HKEY_CURRENT_USER, wide(protocolKey).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key.h, nullptr),
        "RegCreateKeyEx");
  const wchar_t empty[] = L"";
  check(RegSetValueExW(key.h, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(empty), sizeof empty),
        "RegSetValueEx");
  Key open;
  check(RegCreateKeyExW(key.h, L"shell\\open\\command", 0, nullptr, 0, KEY_WRITE, nullptr, &open.h, nullptr),
        "RegCreateKeyEx");
  const std::wstring value = wide(command);
  // REG_SZ sizes are in bytes and count the terminating null: a command of 10 UTF-16 units gives
  // (10 + 1) * 2 = 22.
  check(RegSetValueExW(open.h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
        "RegSetValueEx");
}

}  // namespace veldra::platform
