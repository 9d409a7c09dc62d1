// VELDRAHelperService: installer, uninstaller and the service process in one executable.

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "text_win.h"
#endif

#include "command_line.h"
#include "core_digest.h"
#include "platform.h"
#include "service/port_publication.h"
#include "service/service_entry.h"

// Wires the real system functions into an InstallPlatform and hands over to helperMain. Both
// manager and portFile must outlive that call, because platform holds a raw pointer to one and a
// reference to the other.
int main(int argc, char** argv) {
  using namespace veldra::helper;
  std::vector<std::string> args;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  // The wide command line is read instead of argv so that characters outside the ANSI code page
  // survive. Index 0 is the program name. If splitting fails, args stays empty and helperMain
  // reports a missing owner.
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) args.push_back(toUtf8(wide[i]));
    LocalFree(wide);
  }
  const std::filesystem::path portFile;
#else
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const std::filesystem::path portFile = kDefaultRuntimePortFile;
#endif
  auto manager = makeSystemServiceManager();
  InstallPlatform platform;
  platform.executablePath = [] { return currentExecutablePath(); };
  platform.isProtected = [](const std::filesystem::path& p) { return isProtectedHelperLocation(p); };
  platform.accountSid = [](uint32_t pid) { return processAccountSid(pid); };
  platform.serviceManager = manager.get();
  platform.runService = [&portFile](const std::string& ownerSid) {
    return runHelperService(ownerSid, HelperServiceConfig{VELDRA_CORE_SHA256, portFile});
  };
  return helperMain(args, platform, std::cerr);
}
