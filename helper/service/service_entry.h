#pragma once
// The service form of the helper: runs the loopback server for the owner until the stop
// request (Windows: the service control manager; Linux: SIGTERM or SIGINT, in the foreground).

#include <filesystem>
#include <string>

namespace veldra::helper {

struct HelperServiceConfig {
  // The SHA-256 of the core shipped with this build (a build setting).
  std::string expectedCoreSha256;
  // Linux: where the port is published.
  std::filesystem::path runtimePortFile;
};

// Returns the exit code; throws HelperError when the service cannot run at all.
int runHelperService(const std::string& ownerSid, const HelperServiceConfig& config);

}  // namespace veldra::helper
