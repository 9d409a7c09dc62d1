// The Run value and its StartupApproved twin in the current user's registry.
#include <windows.h>

#include <stdexcept>
#include <vector>

#include "base/windows_text.h"
#include "system/auto_launch_platform.h"

namespace veldra::platform {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kApprovedKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

void check(LSTATUS status, const char* what) {
  if (status != ERROR_SUCCESS) throw std::runtime_error(std::string(what) + " failed with " + std::to_string(status));
}

}  // namespace

AutostartEntry readAutostart(const std::string&, const std::string& name) {
  AutostartEntry entry;
  const std::wstring value = wide(name);
  DWORD size = 0;
  LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kRunKey, value.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return entry;
  check(status, "RegGetValue");
  std::wstring text(size / sizeof(wchar_t), L'\0');
  check(RegGetValueW(HKEY_CURRENT_USER, kRunKey, value.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &size),
        "RegGetValue");
  text.resize(wcsnlen(text.c_str(), text.size()));
  entry.present = true;
  entry.command = narrow(text);
  BYTE approved[64];
  DWORD approvedSize = sizeof approved;
  status = RegGetValueW(HKEY_CURRENT_USER, kApprovedKey, value.c_str(), RRF_RT_REG_BINARY, nullptr, approved,
                        &approvedSize);
  if (status == ERROR_SUCCESS && approvedSize >= 2 && (approved[0] & 1)) entry.approved = false;
  return entry;
}

void writeAutostart(const std::string&, const std::string& name, const std::string& executable) {
  const std::wstring value = wide(name);
  const std::wstring path = wide(executable);
  check(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, value.c_str(), REG_SZ, path.c_str(),
                        static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))),
        "RegSetKeyValue");
  const BYTE approved[12] = {2};
  check(RegSetKeyValueW(HKEY_CURRENT_USER, kApprovedKey, value.c_str(), REG_BINARY, approved, sizeof approved),
        "RegSetKeyValue");
}

void removeAutostart(const std::string&, const std::string& name) {
  const std::wstring value = wide(name);
  for (const wchar_t* key : {kRunKey, kApprovedKey}) {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, value.c_str());
    if (status != ERROR_FILE_NOT_FOUND) check(status, "RegDeleteKeyValue");
  }
}

}  // namespace veldra::platform
