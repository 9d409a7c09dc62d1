/*
 * Checks the helper's command line and dispatches it to the install, uninstall or service code.
 * helperMain accepts three exact argument shapes, validates the process ID or SID text before any
 * platform call sees it, and turns a HelperError into a printed failure with exit code 1. The
 * service form returns the exit code of the service itself.
 */
#include "command_line.h"

#include "helper_error.h"
#include "service/hub/utf8.h"

namespace veldra::helper {

// One leading plus sign is accepted, so "+42" gives 42, while "", "+", "-1" and "0" give nothing.
std::optional<uint32_t> parseOwnerPid(const std::string& text) {
  size_t i = 0;
  if (!text.empty() && text[0] == '+') i = 1;
  if (i == text.size()) return std::nullopt;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so a long input ends at the first excess and the 64-bit sum cannot
    // wrap: 4294967295 passes, 4294967296 does not.
    if (value > 4294967295ull) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// Needs 1 to 16 digit groups after the prefix: "S-1-5-18" has two, while "S-1-5-" fails on its
// empty last group.
bool isOwnerSidText(const std::string& text) {
  if (!isValidUtf8(text) || text.rfind("S-1-", 0) != 0) return false;
  const std::string rest = text.substr(4);
  size_t groups = 0;
  size_t start = 0;
  for (;;) {
    const size_t dash = rest.find('-', start);
    const std::string group = rest.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
    if (group.empty()) return false;
    for (char c : group) {
      if (c < '0' || c > '9') return false;
    }
    if (++groups > 16) return false;
    if (dash == std::string::npos) return true;
    start = dash + 1;
  }
}

int helperMain(const std::vector<std::string>& args, const InstallPlatform& platform, std::ostream& err) {
  auto failWith = [&](const std::string& context, std::optional<int32_t> cause = std::nullopt) {
    err << commandLineFailureText(context, cause);
    err.flush();
    return 1;
  };
  try {
    if (args.empty()) return failWith("the helper service was registered without an owner; reinstall it");
    const std::string& first = args[0];
    if (first == "--owner-sid" && args.size() == 2) {
      if (!isOwnerSidText(args[1])) return failWith("--owner-sid is not a SID");
      // Must precede runService; a throw here ends as a printed failure, with no service started.
      checkProtectedInstallLocation(platform);
      return platform.runService(args[1]);
    }
    if (first == "uninstall" && args.size() == 1) {
      uninstallHelperService(platform);
      return 0;
    }
    if (first == "install") {
      if (args.size() != 3 || args[1] != "--owner-pid") return failWith("install takes exactly --owner-pid <pid>");
      const auto pid = parseOwnerPid(args[2]);
      if (!pid) return failWith("--owner-pid is not a process ID");
      installHelperService(*pid, platform);
      return 0;
    }
    return failWith("unknown helper command: " + lossyUtf8(first));
  } catch (const HelperError& e) {
    return failWith(e.context(), e.osError());
  }
}

}  // namespace veldra::helper
