// The application's registry units exercised for real (run under Wine by the cross-check):
// the URL-scheme handlers in the current user's classes and the sign-in entry with its
// StartupApproved twin. Prints "N passed, N failed".

#include <windows.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "system/auto_launch_platform.h"
#include "system/url_schemes_platform.h"
#include "tests/windows/check_tally.h"

using namespace veldra::platform;

using veldra::wine_check::check;

namespace {

bool throws(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::runtime_error&) {
    return true;
  }
  return false;
}

std::wstring readDefault(HKEY root, const std::wstring& key) {
  wchar_t buffer[512] = {};
  DWORD size = sizeof buffer;
  if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) return L"<none>";
  return buffer;
}

constexpr wchar_t kApproved[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

void urlSchemes() {
  // A scheme of this run only, so that an earlier run's prefix does not answer for it.
  const std::string scheme = "veldra-check-" + std::to_string(GetCurrentProcessId());
  const std::string key = "Software\\Classes\\" + scheme;
  const std::string command = "\"C:\\Program Files\\VELDRA\\VELDRA.exe\" \"%1\"";
  check(!hasUrlSchemeHandler(scheme), "an unregistered scheme has no handler");
  registerUrlSchemeHandler(scheme, key, command, "C:\\Program Files\\VELDRA\\VELDRA.exe");
  check(hasUrlSchemeHandler(scheme), "a registered scheme has its handler");
  const std::wstring wideKey(key.begin(), key.end());
  check(readDefault(HKEY_CURRENT_USER, wideKey + L"\\shell\\open\\command") ==
            L"\"C:\\Program Files\\VELDRA\\VELDRA.exe\" \"%1\"",
        "the open command quotes the program and the link");
  DWORD size = 0;
  check(RegGetValueW(HKEY_CURRENT_USER, wideKey.c_str(), L"URL Protocol", RRF_RT_REG_SZ, nullptr, nullptr, &size) ==
            ERROR_SUCCESS,
        "the key is marked as a URL protocol");
  // Registering again (every start does) changes nothing.
  registerUrlSchemeHandler(scheme, key, command, "C:\\Program Files\\VELDRA\\VELDRA.exe");
  check(hasUrlSchemeHandler(scheme), "registering again keeps the handler");
  RegDeleteTreeW(HKEY_CURRENT_USER, wideKey.c_str());

  // Another program's handler that only has an open command still counts.
  const std::wstring other = L"Software\\Classes\\veldra-other-" + std::to_wstring(GetCurrentProcessId());
  HKEY created = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, (other + L"\\shell\\open\\command").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                  &created, nullptr);
  const wchar_t value[] = L"other.exe \"%1\"";
  RegSetValueExW(created, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
  RegCloseKey(created);
  const std::string otherScheme(other.begin() + 17, other.end());
  check(hasUrlSchemeHandler(otherScheme), "a handler with only an open command counts as present");
  RegDeleteTreeW(HKEY_CURRENT_USER, other.c_str());
}

void autostart() {
  const std::string name = "VELDRA check " + std::to_string(GetCurrentProcessId());
  const std::wstring wideName(name.begin(), name.end());
  check(!readAutostart("", name).present, "no entry before it is written");
  writeAutostart("", name, "C:\\Program Files\\VELDRA\\VELDRA.exe");
  AutostartEntry entry = readAutostart("", name);
  check(entry.present && entry.approved, "a written entry is present and approved");
  check(entry.command == "C:\\Program Files\\VELDRA\\VELDRA.exe", "the entry runs the program");
  // The user switched it off in the task manager: the first byte's low bit.
  const BYTE off[12] = {3};
  RegSetKeyValueW(HKEY_CURRENT_USER, kApproved, wideName.c_str(), REG_BINARY, off, sizeof off);
  entry = readAutostart("", name);
  check(entry.present && !entry.approved, "an entry switched off by the user reads as not approved");
  writeAutostart("", name, "C:\\VELDRA\\VELDRA.exe");
  entry = readAutostart("", name);
  check(entry.approved && entry.command == "C:\\VELDRA\\VELDRA.exe", "writing again approves it with the new path");
  removeAutostart("", name);
  check(!readAutostart("", name).present, "a removed entry is absent");
  check(!throws([&] { removeAutostart("", name); }), "removing a missing entry is no failure");
}

}  // namespace

int main() {
  try {
    urlSchemes();
    autostart();
  } catch (const std::exception& e) {
    check(false, std::string("unexpected failure: ") + e.what());
  }
  return veldra::wine_check::tally();
}
