#include "base/known_folders.h"

#include <shlobj.h>
#include <windows.h>

namespace veldra::platform {
namespace {

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR wide = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &wide)) && wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
      out.resize(static_cast<std::size_t>(n - 1));
      WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
    }
  }
  CoTaskMemFree(wide);
  return out;
}

}  // namespace

std::string roamingAppDataFolder() { return knownFolder(FOLDERID_RoamingAppData); }
std::string localAppDataFolder() { return knownFolder(FOLDERID_LocalAppData); }

}  // namespace veldra::platform
