/*
 * Both lookups share one helper that asks the shell and turns failure into an empty string.
 */
#include "base/known_folders.h"

#include <shlobj.h>
#include <windows.h>

#include "base/windows_text.h"

namespace veldra::platform {
namespace {

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR wide = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &wide)) && wide) {
    out = narrow(wide);
  }
  // Runs after failure too, as the shell requires; freeing null does nothing.
  CoTaskMemFree(wide);
  return out;
}

}  // namespace

std::string roamingAppDataFolder() { return knownFolder(FOLDERID_RoamingAppData); }
std::string localAppDataFolder() { return knownFolder(FOLDERID_LocalAppData); }

}  // namespace veldra::platform
