#pragma once
// Starting a program with administrator rights (and, from protected_tree_platform.h, whether
// a program file lies where only administrators can change it). Qt-free so the Windows side
// compile-checks with MinGW.

#include <string>
#include <vector>

#include "system/protected_tree_platform.h"

namespace veldra::platform {

struct ElevationLaunch {
  bool accepted = false;
  // One line for the log: the shell's code, or why nothing could be started.
  std::string detail;
};

// Whether an absent helper can be installed on request: as a system service on Windows. On
// Linux the helper runs only in the foreground, so a helper that does not answer stays absent.
bool helperServiceInstallable();

ElevationLaunch launchElevated(const std::string& file, const std::vector<std::string>& args,
                               const std::string& workingDirectory, bool showWindow);

// Starts the file elevated and returns once the request has settled: on Windows when the
// shell has answered (after its consent prompt; the program runs on), on Linux when pkexec
// has ended, because its password prompt does not hold the launch. pkexec's 126 and 127 (the
// prompt dismissed or the request refused) are a refused launch. Blocking: call it from a
// worker. `elevator`, when given, stands in for pkexec (tests).
ElevationLaunch launchElevatedAndWait(const std::string& file, const std::vector<std::string>& args,
                                      const std::string& workingDirectory, bool showWindow,
                                      const std::string& elevator = {});

}  // namespace veldra::platform
