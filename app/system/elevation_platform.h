#pragma once
// Starting a program with administrator rights, and whether a program file lies where only
// administrators can change it. Qt-free so the Windows side compile-checks with MinGW.

#include <optional>
#include <string>
#include <vector>

namespace veldra::platform {

struct ElevationLaunch {
  bool accepted = false;
  // One line for the log: the shell's code, or why nothing could be started.
  std::string detail;
};

ElevationLaunch launchElevated(const std::string& file, const std::vector<std::string>& args,
                               const std::string& workingDirectory, bool showWindow);

// None when the check itself failed for another reason than a missing answer; a missing
// answer (no runner export, an unreadable path) counts as not protected.
std::optional<bool> protectedHelperLocation(const std::string& path);

}  // namespace veldra::platform
