#pragma once
// Small operating-system services of the helper (platform units).

#include <cstdint>
#include <filesystem>
#include <string>

namespace veldra::helper {

// The running executable's full path; throws HelperError with the system error.
std::filesystem::path currentExecutablePath();

// The SID text of the user account that owns the process (Linux: "S-1-22-1-<uid>");
// throws HelperError with the system error of the failing step.
std::string processAccountSid(uint32_t pid);

// The protected-location check: 1 when the path is a full path of an existing file whose
// folder chain from the root, and whose own folder with everything below it, are owned and
// writable only by the system's administrators, with no reparse points or links on the way.
bool isProtectedHelperLocation(const std::filesystem::path& path);

}  // namespace veldra::helper
