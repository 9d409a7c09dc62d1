#include <windows.h>

#include <memory>
#include <optional>

#include "helper_error.h"
#include "platform.h"
#include "service/hub/managed_core.h"
#include "service/server.h"
#include "service/service_entry.h"
#include "service/windows/service_control.h"

namespace veldra::helper {

namespace {

// Written once before the dispatcher starts, read by the service entry.
std::optional<std::string> gOwnerSid;
HelperServiceConfig gConfig;

class ScmStatus : public ServiceStatusSink {
 public:
  explicit ScmStatus(SERVICE_STATUS_HANDLE handle) : handle_(handle) {}

  int32_t report(DWORD state, DWORD accepted, DWORD exitCode, DWORD checkPoint, DWORD waitHint) {
    SERVICE_STATUS s{};
    s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    s.dwCurrentState = state;
    s.dwControlsAccepted = accepted;
    s.dwWin32ExitCode = exitCode;
    s.dwServiceSpecificExitCode = 0;
    s.dwCheckPoint = checkPoint;
    s.dwWaitHint = waitHint;
    return SetServiceStatus(handle_, &s) ? 0 : static_cast<int32_t>(GetLastError());
  }
  int32_t reportRunning() override { return report(SERVICE_RUNNING, SERVICE_ACCEPT_STOP, NO_ERROR, 0, 0); }
  int32_t reportStopPending() override { return report(SERVICE_STOP_PENDING, 0, NO_ERROR, 1, 10000); }

 private:
  SERVICE_STATUS_HANDLE handle_;
};

void WINAPI serviceMain(DWORD, LPWSTR*) {
  if (!gOwnerSid) return;
  const std::string ownerSid = *gOwnerSid;
  // Lives as long as the process: the handler may still be called after the server ended.
  static ShutdownSignal signal;
  SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerExW(L"VELDRAHelperService", handleServiceControl, &signal);
  if (!handle) return;
  ScmStatus status(handle);
  if (status.report(SERVICE_START_PENDING, 0, NO_ERROR, 1, 10000) != 0) return;

  bool ok = true;
  {
    auto log = std::make_shared<LogRing>();
    ManagedCoreHub hub(CoreHubConfig{gConfig.expectedCoreSha256, [] { return currentExecutablePath(); }}, log);
    auto publisher = makePortPublisher({});
    ServerOptions options;
    options.ownerSid = ownerSid;
    try {
      serveHelperApi(options, hub, *publisher, status, signal);
    } catch (const HelperError&) {
      ok = false;
    } catch (const std::exception&) {
      ok = false;
    }
  }
  status.report(SERVICE_STOPPED, 0, ok ? NO_ERROR : 1, 0, 0);
}

}  // namespace

DWORD WINAPI handleServiceControl(DWORD control, DWORD, LPVOID, LPVOID context) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
      static_cast<ShutdownSignal*>(context)->set();
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

int runHelperService(const std::string& ownerSid, const HelperServiceConfig& config) {
  gOwnerSid = ownerSid;
  gConfig = config;
  wchar_t name[] = L"VELDRAHelperService";
  SERVICE_TABLE_ENTRYW table[] = {{name, serviceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherW(table)) throw HelperError("IO error in winapi call", lastOsError());
  return 0;
}

}  // namespace veldra::helper
