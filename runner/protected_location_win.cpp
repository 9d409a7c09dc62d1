// The helper must lie below a drive root in folders whose owner and every write-granting
// entry are Local System, Administrators or TrustedInstaller; links, substitute drives and
// volumes without persistent access-control lists are refused.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cwctype>
#include <string>

#include "base/windows_text.h"
#include "runner/protected_location.h"

namespace veldra::runner {

namespace {

constexpr wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr DWORD kContentWriteSet = 0x500D0156;
constexpr DWORD kAncestorWriteSet = 0x500D0150;
constexpr std::size_t kMaxPath = 260;

bool isTrusted(PSID sid, PSID trustedInstaller) {
  return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
         EqualSid(sid, trustedInstaller);
}

bool checkProtectedObject(const std::wstring& path, bool ancestorSet, PSID trustedInstaller) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = owner && isTrusted(owner, trustedInstaller) && dacl && IsValidAcl(dacl);
  const DWORD writeSet = ancestorSet ? kAncestorWriteSet : kContentWriteSet;
  for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) {
      ok = false;
      break;
    }
    const auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      ok = false;
      break;
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if ((allowed->Mask & writeSet) && !isTrusted(reinterpret_cast<PSID>(&allowed->SidStart), trustedInstaller)) ok = false;
  }
  LocalFree(descriptor);
  return ok;
}

bool checkProtectedTree(const std::wstring& folder, PSID trustedInstaller, int& budget) {
  if (folder.size() + 3 >= kMaxPath || !checkProtectedObject(folder, false, trustedInstaller)) return false;
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool ok = true;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (budget == 0 || folder.size() + 1 + name.size() >= kMaxPath) {
      ok = false;
      break;
    }
    --budget;
    const std::wstring child = folder + L"\\" + name;
    ok = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? checkProtectedTree(child, trustedInstaller, budget)
                                                              : checkProtectedObject(child, false, trustedInstaller);
  } while (ok && FindNextFileW(find, &entry));
  if (ok && GetLastError() != ERROR_NO_MORE_FILES) ok = false;
  FindClose(find);
  return ok;
}

bool equalIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

bool checkProtectedHelperPath(const std::wstring& path, PSID trustedInstaller) {
  wchar_t full[kMaxPath];
  const DWORD length = GetFullPathNameW(path.c_str(), kMaxPath, full, nullptr);
  if (length < 1 || length > kMaxPath - 1) return false;
  std::wstring resolved(full, length);
  if (!equalIgnoringCase(resolved, path) || resolved.size() < 4 || resolved[1] != L':' || resolved[2] != L'\\') return false;
  if (resolved.find(L':', 2) != std::wstring::npos) return false;  // no alternate data streams
  const std::size_t last = resolved.find_last_of(L'\\');
  if (last <= 2) return false;  // directly in the drive root
  const std::wstring folder = resolved.substr(0, last);
  wchar_t device[kMaxPath];
  const std::wstring drive = resolved.substr(0, 2);
  if (!QueryDosDeviceW(drive.c_str(), device, kMaxPath) || _wcsnicmp(device, L"\\Device\\", 8) != 0) return false;
  const std::wstring root = resolved.substr(0, 3);
  DWORD flags = 0;
  if (GetDriveTypeW(root.c_str()) != DRIVE_FIXED ||
      !GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) ||
      !(flags & FILE_PERSISTENT_ACLS) || !checkProtectedObject(root, true, trustedInstaller)) {
    return false;
  }
  for (std::size_t at = resolved.find(L'\\', 3); at != std::wstring::npos && at < last; at = resolved.find(L'\\', at + 1)) {
    if (!checkProtectedObject(resolved.substr(0, at), true, trustedInstaller)) return false;
  }
  const DWORD attributes = GetFileAttributesW(resolved.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  int budget = kProtectedEntryBudget;
  return checkProtectedTree(folder, trustedInstaller, budget);
}

}  // namespace

bool isProtectedHelperLocation(const std::string& path) {
  PSID trustedInstaller = nullptr;
  if (!ConvertStringSidToSidW(kTrustedInstaller, &trustedInstaller)) return false;
  const bool ok = checkProtectedHelperPath(platform::wide(path), trustedInstaller);
  LocalFree(trustedInstaller);
  return ok;
}

}  // namespace veldra::runner

extern "C" __declspec(dllexport) int veldra_protected_helper_location(const wchar_t* path) {
  return path && veldra::runner::isProtectedHelperLocation(veldra::platform::narrow(path, true)) ? 1 : 0;
}
