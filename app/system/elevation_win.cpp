// Elevation through the shell's "runas" verb; the protected-folder rule is the runner's.
#include "system/elevation_platform.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "base/windows_text.h"

namespace veldra::platform {
namespace {

using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
using ProtectedFn = int(__cdecl*)(const wchar_t*);

HMODULE shell32() {
  static HMODULE module = LoadLibraryW(L"shell32.dll");  // kept for the life of the process
  return module;
}

}  // namespace

bool helperServiceInstallable() { return true; }

ElevationLaunch launchElevated(const std::string& file, const std::vector<std::string>& args,
                               const std::string& workingDirectory, bool showWindow) {
  std::string argText;
  for (const auto& a : args) {
    if (!argText.empty()) argText += ' ';
    argText += a;
  }
  auto fn = shell32() ? reinterpret_cast<ShellExecuteFn>(
                            reinterpret_cast<void*>(GetProcAddress(shell32(), "ShellExecuteW")))
                      : nullptr;
  if (!fn) return {false, "windows runas: " + file + " " + argText + " resultCode:0"};
  const std::wstring wFile = wide(file), wArgs = wide(argText), wDir = wide(workingDirectory);
  const auto code = reinterpret_cast<INT_PTR>(
      fn(nullptr, L"runas", wFile.c_str(), wArgs.c_str(), workingDirectory.empty() ? nullptr : wDir.c_str(),
         showWindow ? SW_SHOWNORMAL : SW_HIDE));
  return {code > 32, "windows runas: " + file + " " + argText + " resultCode:" + std::to_string(code)};
}

ElevationLaunch launchElevatedAndWait(const std::string& file, const std::vector<std::string>& args,
                                      const std::string& workingDirectory, bool showWindow, const std::string&) {
  // The shell returns once the user answered its consent prompt. It may reach shell
  // extensions through COM, which this worker thread has not started yet.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const ElevationLaunch launch = launchElevated(file, args, workingDirectory, showWindow);
  if (SUCCEEDED(com)) CoUninitialize();
  return launch;
}

std::optional<bool> protectedHelperLocation(const std::string& path) {
  auto fn = reinterpret_cast<ProtectedFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), "veldra_protected_helper_location")));
  if (!fn) return false;  // a runner without the export counts as not protected
  const std::wstring wPath = wide(path);
  return fn(wPath.c_str()) != 0;
}

}  // namespace veldra::platform
