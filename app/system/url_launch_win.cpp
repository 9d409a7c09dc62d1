/*
 * Hands the address to the Windows shell and turns its answer into the result. The settling time
 * is unused, as no child process is watched here.
 */
#include "system/url_launch_platform.h"

#include <windows.h>
#include <shellapi.h>

#include "base/windows_text.h"

namespace veldra::platform {

UrlLaunch launchUrl(const std::string& url, int, const std::string& opener) {
  UrlLaunch out;
  // A given opener becomes the file to open, with the address as its parameter; otherwise the
  // address itself is the file.
  const std::wstring file = wide(opener.empty() ? url : opener);
  const std::wstring params = opener.empty() ? std::wstring() : wide(url);
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"open", file.c_str(), params.empty() ? nullptr : params.c_str(), nullptr, SW_SHOWNORMAL);
  // Values above 32 are a launch; the others are the shell's error codes.
  const INT_PTR code = reinterpret_cast<INT_PTR>(result);
  out.launched = code > 32;
  if (!out.launched) out.detail = "the shell could not open the address (" + std::to_string(code) + ")";
  return out;
}

}  // namespace veldra::platform
