#pragma once
// Installing and uninstalling the helper service for one owner, through the platform's
// service manager (Windows: the service control manager; tests: a fake).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace veldra::helper {

inline constexpr const char* kServiceName = "VELDRAHelperService";

enum class ScResult { ok, doesNotExist, markedForDelete, alreadyRunning, cannotAcceptControl, notActive, failed };

struct ScOutcome {
  ScResult result = ScResult::ok;
  std::optional<int32_t> osError;  // with `failed`, when a system call failed
};

// The service manager as the installation uses it; one manager and one service handle open
// at a time. States use the Windows values 1 (Stopped) to 7 (Paused).
class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  virtual ScOutcome openManager(bool forCreate) = 0;
  virtual void closeManager() = 0;
  // Opens "VELDRAHelperService": for removal (delete, stop, query status and config) or
  // for a status query only.
  virtual ScOutcome openService(bool forRemoval) = 0;
  virtual void closeService() = 0;
  // The registered binary path; nothing when it is not valid text.
  virtual ScOutcome queryBinaryPath(std::optional<std::string>& path) = 0;
  virtual ScOutcome queryState(int& state) = 0;
  // Sends the stop control; `state` is the state the answer carries.
  virtual ScOutcome sendStop(int& state) = 0;
  virtual ScOutcome deleteService() = 0;
  // Creates the service with the fixed settings and keeps it open.
  virtual ScOutcome createService(const std::string& binaryPath) = 0;
  virtual ScOutcome configureRecovery() = 0;
  virtual ScOutcome startService() = 0;

  virtual std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
  virtual void sleep(std::chrono::milliseconds d);
};

struct InstallPlatform {
  std::function<std::filesystem::path()> executablePath;          // throws HelperError
  std::function<bool(const std::filesystem::path&)> isProtected;  // the protected-location check
  std::function<std::string(uint32_t pid)> accountSid;           // throws HelperError
  ServiceManager* serviceManager = nullptr;
  // The service form after its checks; returns the exit code. Throws HelperError.
  std::function<int(const std::string& ownerSid)> runService;
};

// "Stopped", "StartPending", ... for 1 to 7.
std::string serviceStateName(int state);

// Windows quoting of one binary-path piece.
std::string quoteServiceArgument(const std::string& value);
std::string serviceBinaryPath(const std::string& ownPath, const std::string& ownerSid);
// Whether the registered binary path names `ownPath` as its executable.
bool registeredByOwnPath(const std::optional<std::string>& registered, const std::string& ownPath);

std::filesystem::path checkProtectedInstallLocation(const InstallPlatform& platform);
void installHelperService(uint32_t pid, const InstallPlatform& platform);
void uninstallHelperService(const InstallPlatform& platform);
void removeExistingService(ServiceManager& manager, const std::string& ownPath);
void waitForServiceRunning(ServiceManager& manager);
void waitForServiceDeletion(ServiceManager& manager);

// The platform's real service manager (Windows SCM; elsewhere one that reports itself
// unavailable).
std::unique_ptr<ServiceManager> makeSystemServiceManager();

}  // namespace veldra::helper
