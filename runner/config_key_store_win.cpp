// The key file as a data-protection blob in user scope, published with a move that never
// replaces an existing file.
#include <windows.h>
#include <bcrypt.h>
#include <dpapi.h>

#include <vector>

#include "base/known_folders.h"
#include "base/windows_text.h"
#include "runner/config_key_platform.h"
#include "runner/config_key_store.h"

namespace veldra::runner {

namespace {
constexpr wchar_t kKeyDescription[] = L"VELDRA local configuration key";
}  // namespace

std::string configKeyFolder() {
  const std::string local = platform::localAppDataFolder();
  if (local.empty()) return {};
  return local + "\\com.veldra\\client";
}

ConfigKeyRead readConfigKey(const std::string& path, ConfigKeyBytes& key) {
  HANDLE file = CreateFileW(platform::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ConfigKeyRead::missing
                                                                         : ConfigKeyRead::unreadable;
  }
  ConfigKeyRead outcome = ConfigKeyRead::unreadable;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 1 &&
      static_cast<unsigned long long>(size.QuadPart) <= kConfigKeyFileMaxSize) {
    std::vector<BYTE> blob(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (ReadFile(file, blob.data(), static_cast<DWORD>(blob.size()), &read, nullptr) && read == blob.size()) {
      DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
      DATA_BLOB out{};
      if (CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        if (out.cbData == key.size()) {
          std::copy(out.pbData, out.pbData + out.cbData, key.begin());
          outcome = ConfigKeyRead::found;
        }
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
      }
    }
  }
  CloseHandle(file);
  return outcome;
}

bool createKeyFolder(const std::string& folder) {
  std::wstring path = platform::wide(folder);
  for (std::size_t i = 3; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != L'\\' && path[i] != L'/') continue;
    const std::wstring partial = path.substr(0, i);
    if (!CreateDirectoryW(partial.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool makeProtectedKey(ConfigKeyBytes& key, std::string& blob) {
  if (BCryptGenRandom(nullptr, key.data(), static_cast<ULONG>(key.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    return false;
  }
  DATA_BLOB in{static_cast<DWORD>(key.size()), key.data()};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, kKeyDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
  blob.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return true;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes) {
  const std::wstring target = platform::wide(path);
  std::size_t cut = target.find_last_of(L"\\/");
  while (cut != std::wstring::npos && cut > 0 && cut + 1 == target.size()) cut = target.find_last_of(L"\\/", cut - 1);
  std::wstring folder = cut == std::wstring::npos ? std::wstring(L".") : target.substr(0, cut);
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';  // keep the root name
  wchar_t temp[MAX_PATH];
  if (!GetTempFileNameW(folder.c_str(), L"vlk", 0, temp)) return false;
  bool ok = false;
  HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size() && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
  }
  ok = ok && MoveFileExW(temp, target.c_str(), MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temp);
  return ok;
}

}  // namespace veldra::runner
