/*
 * Answers the helper's questions to Windows: its own path, the account behind a process, and
 * whether an installation folder is writable by administrators alone. The folder check first rules
 * out unsuitable paths and volumes, then applies isAdminOnly to each parent folder, the helper's
 * folder and everything below it. A failed query there means "not protected", while the path and
 * account lookups throw the system error.
 */
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "helper_error.h"
#include "platform.h"
#include "text_win.h"

namespace veldra::helper {

std::filesystem::path currentExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) throw HelperError::lastOs();
    // A truncated result returns the full buffer size, so only a smaller count is a complete path.
    // The buffer doubles from 260 up to 33280 characters before giving up.
    if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
    if (buffer.size() >= 32768) throw HelperError::fromOs(ERROR_INSUFFICIENT_BUFFER);
    buffer.resize(buffer.size() * 2);
  }
}

std::string processAccountSid(uint32_t pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) throw HelperError::lastOs();
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
    // Captured before CloseHandle, which could replace the thread's last error.
    const auto e = HelperError::lastOs();
    CloseHandle(process);
    throw e;
  }
  // Takes the code as an argument so that GetLastError is read before the handles are closed.
  auto fail = [&](DWORD code) {
    CloseHandle(token);
    CloseHandle(process);
    return HelperError::fromOs(static_cast<int32_t>(code));
  };
  DWORD size = 0;
  // Expected to fail; it only asks for the size, which varies with the length of the SID.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) throw fail(GetLastError());
  std::vector<char> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) throw fail(GetLastError());
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    throw fail(GetLastError());
  }
  const std::string sid = toUtf8(text);
  LocalFree(text);
  CloseHandle(token);
  CloseHandle(process);
  return sid;
}

namespace {

constexpr const wchar_t* kTrustedInstaller = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool isTrustedSid(PSID sid) {
  return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || [&] {
    PSID ti = nullptr;
    if (!ConvertStringSidToSidW(kTrustedInstaller, &ti)) return false;
    const bool same = EqualSid(sid, ti);
    LocalFree(ti);
    return same;
  }();
}

// Owner trusted and no allow entry hands `rights` to anyone else.
bool isAdminOnly(const std::wstring& path, DWORD rights) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  // A reparse point is refused outright, since it could lead to a place whose permissions were not
  // examined.
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
    return false;
  }
  // A missing DACL grants everyone full access in Windows, so it fails here; a present but empty
  // one grants nothing and passes.
  bool ok = owner && isTrustedSid(owner) && dacl;
  for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) {
      ok = false;
      break;
    }
    // Inherit-only entries do not apply to this object, only to children that inherit them.
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    if ((ace->Mask & rights) && !isTrustedSid(reinterpret_cast<PSID>(&ace->SidStart))) ok = false;
  }
  LocalFree(sd);
  return ok;
}

}  // namespace

bool isProtectedHelperLocation(const std::filesystem::path& path) {
  const std::wstring text = path.wstring();
  // Accepts only drive-letter paths such as C:\x; network, device and relative paths fail.
  if (text.size() < 4 || !iswalpha(text[0]) || text[1] != L':' || text[2] != L'\\') return false;
  const std::wstring root = text.substr(0, 3);
  if (GetDriveTypeW(root.c_str()) != DRIVE_FIXED) return false;
  DWORD flags = 0;
  // Without persistent ACLs, as on FAT volumes, the permission checks below would have nothing to
  // rest on.
  if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) ||
      !(flags & FILE_PERSISTENT_ACLS)) {
    return false;
  }
  const DWORD attrs = GetFileAttributesW(text.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // Above the own folder only what could replace the chain matters; from the own folder
  // down any write counts.
  const DWORD chainRights = FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_ALL;
  const DWORD treeRights = chainRights | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                           GENERIC_WRITE;
  const auto folder = path.parent_path();
  // Walks up to the root, whose parent is itself: for C:\A\B\h.exe it checks C:\A, then C:\, and
  // leaves C:\A\B to the stricter check that follows.
  for (auto p = folder.parent_path(); ; p = p.parent_path()) {
    if (!isAdminOnly(p.wstring(), chainRights)) return false;
    if (p == p.parent_path()) break;
  }
  if (!isAdminOnly(folder.wstring(), treeRights)) return false;
  std::error_code ec;
  // Covers files and subfolders at all depths, because a writable library beside the helper
  // matters as much as the executable.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!isAdminOnly(it->path().wstring(), treeRights)) return false;
  }
  // An enumeration error also ends the loop, so a tree that could not be read to its end counts as
  // unprotected.
  return !ec;
}

}  // namespace veldra::helper
