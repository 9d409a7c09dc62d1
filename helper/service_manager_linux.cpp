#include <cerrno>

#include "installation.h"

namespace veldra::helper {

namespace {

// Linux has no service control manager of the kind the installation drives; the service
// form runs in the foreground under the system's own service supervisor.
class UnavailableServiceManager : public ServiceManager {
 public:
  ScOutcome openManager(bool) override { return {ScResult::failed, ENOSYS}; }
  void closeManager() override {}
  ScOutcome openService(bool) override { return {ScResult::failed, ENOSYS}; }
  void closeService() override {}
  ScOutcome queryBinaryPath(std::optional<std::string>&) override { return {ScResult::failed, ENOSYS}; }
  ScOutcome queryState(int&) override { return {ScResult::failed, ENOSYS}; }
  ScOutcome sendStop(int&) override { return {ScResult::failed, ENOSYS}; }
  ScOutcome deleteService() override { return {ScResult::failed, ENOSYS}; }
  ScOutcome createService(const std::string&) override { return {ScResult::failed, ENOSYS}; }
  ScOutcome configureRecovery() override { return {ScResult::failed, ENOSYS}; }
  ScOutcome startService() override { return {ScResult::failed, ENOSYS}; }
};

}  // namespace

std::unique_ptr<ServiceManager> makeSystemServiceManager() { return std::make_unique<UnavailableServiceManager>(); }

}  // namespace veldra::helper
