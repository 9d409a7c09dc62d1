#pragma once
// Opening an address in the user's own application for it (the browser), and telling whether
// that worked. Qt-free so the Windows side compile-checks with MinGW.

#include <string>

namespace veldra::platform {

struct UrlLaunch {
  bool launched = false;
  // One line for the log: why the address could not be opened.
  std::string detail;
};

// Blocking, at most about `settleMs`: call it from a worker. On Linux the desktop's opener
// (xdg-open) is run and its exit status read: 0 is a launch, any other status or a failed
// start is not. An opener still running after `settleMs` has started the browser in front of
// itself (it then waits for the browser), which counts as a launch; it is left to run. On
// Windows the shell's own answer decides. `opener`, when given, stands in for xdg-open (tests).
UrlLaunch launchUrl(const std::string& url, int settleMs, const std::string& opener = {});

}  // namespace veldra::platform
