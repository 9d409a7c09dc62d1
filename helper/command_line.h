#pragma once
// The helper's command line: "install --owner-pid <pid>", "uninstall", and the service
// manager's "--owner-sid <sid>".

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "installation.h"

namespace veldra::helper {

std::optional<uint32_t> parseOwnerPid(const std::string& text);
bool isOwnerSidText(const std::string& text);

// Runs one form with the arguments after the program name; failures go to `err` in the
// "Error: ..." form. Returns the exit code.
int helperMain(const std::vector<std::string>& args, const InstallPlatform& platform, std::ostream& err);

}  // namespace veldra::helper
