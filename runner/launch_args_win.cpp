#include <windows.h>
#include <shellapi.h>

#include "base/windows_text.h"
#include "runner/launch_args.h"

namespace veldra::runner {

std::vector<std::string> commandLineArgumentsUtf8() {
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  if (!list) return out;
  for (int i = 1; i < count; ++i) {
    // Invalid UTF-16 (an unpaired surrogate) becomes an empty argument in its place.
    out.push_back(list[i] ? platform::narrow(list[i], true) : std::string());
  }
  LocalFree(list);
  return out;
}

}  // namespace veldra::runner
