#include <windows.h>

#include <vector>

#include "installation.h"
#include "text_win.h"

namespace veldra::helper {

namespace {

ScOutcome failed() { return {ScResult::failed, static_cast<int32_t>(GetLastError())}; }

ScOutcome classify(DWORD error) {
  switch (error) {
    case ERROR_SERVICE_DOES_NOT_EXIST: return {ScResult::doesNotExist, std::nullopt};
    case ERROR_SERVICE_MARKED_FOR_DELETE: return {ScResult::markedForDelete, std::nullopt};
    case ERROR_SERVICE_ALREADY_RUNNING: return {ScResult::alreadyRunning, std::nullopt};
    case ERROR_SERVICE_CANNOT_ACCEPT_CTRL: return {ScResult::cannotAcceptControl, std::nullopt};
    case ERROR_SERVICE_NOT_ACTIVE: return {ScResult::notActive, std::nullopt};
    default: return {ScResult::failed, static_cast<int32_t>(error)};
  }
}

class WindowsServiceManager : public ServiceManager {
 public:
  ~WindowsServiceManager() override {
    closeService();
    closeManager();
  }

  ScOutcome openManager(bool forCreate) override {
    manager_ = OpenSCManagerW(nullptr, nullptr, forCreate ? (SC_MANAGER_CREATE_SERVICE | SC_MANAGER_CONNECT) : SC_MANAGER_CONNECT);
    return manager_ ? ScOutcome{} : failed();
  }
  void closeManager() override {
    if (manager_) CloseServiceHandle(manager_);
    manager_ = nullptr;
  }
  ScOutcome openService(bool forRemoval) override {
    closeService();
    const DWORD access = forRemoval ? (DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG) : SERVICE_QUERY_STATUS;
    service_ = OpenServiceW(manager_, L"VELDRAHelperService", access);
    return service_ ? ScOutcome{} : classify(GetLastError());
  }
  void closeService() override {
    if (service_) CloseServiceHandle(service_);
    service_ = nullptr;
  }
  ScOutcome queryBinaryPath(std::optional<std::string>& path) override {
    std::vector<char> buffer(8192);
    DWORD needed = 0;
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(service_, config, static_cast<DWORD>(buffer.size()), &needed)) return failed();
    if (config->dwStartType > 4 || config->dwErrorControl > 3) return {ScResult::failed, std::nullopt};
    path.reset();
    if (config->lpBinaryPathName) {
      const std::wstring w(config->lpBinaryPathName);
      // Lone surrogates are not valid text.
      if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr) > 0 || w.empty()) {
        path = toUtf8(w);
      }
    }
    return {};
  }
  ScOutcome queryState(int& state) override {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service_, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status, &needed)) {
      return failed();
    }
    state = static_cast<int>(status.dwCurrentState);
    return {};
  }
  ScOutcome sendStop(int& state) override {
    SERVICE_STATUS status{};
    if (!ControlService(service_, SERVICE_CONTROL_STOP, &status)) return classify(GetLastError());
    state = static_cast<int>(status.dwCurrentState);
    return {};
  }
  ScOutcome deleteService() override { return DeleteService(service_) ? ScOutcome{} : classify(GetLastError()); }
  ScOutcome createService(const std::string& binaryPath) override {
    closeService();
    const std::wstring path = toWide(binaryPath);
    service_ = CreateServiceW(manager_, L"VELDRAHelperService", L"VELDRAHelperService",
                              SERVICE_START | SERVICE_QUERY_STATUS | SERVICE_CHANGE_CONFIG, SERVICE_WIN32_OWN_PROCESS,
                              SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr, nullptr, nullptr,
                              nullptr);
    return service_ ? ScOutcome{} : failed();
  }
  ScOutcome configureRecovery() override {
    SC_ACTION actions[3];
    for (auto& a : actions) a = SC_ACTION{SC_ACTION_RESTART, 5000};
    SERVICE_FAILURE_ACTIONSW failure{};
    failure.dwResetPeriod = 86400;
    failure.cActions = 3;
    failure.lpsaActions = actions;
    return ChangeServiceConfig2W(service_, SERVICE_CONFIG_FAILURE_ACTIONS, &failure) ? ScOutcome{} : failed();
  }
  ScOutcome startService() override { return StartServiceW(service_, 0, nullptr) ? ScOutcome{} : classify(GetLastError()); }

 private:
  SC_HANDLE manager_ = nullptr;
  SC_HANDLE service_ = nullptr;
};

}  // namespace

std::unique_ptr<ServiceManager> makeSystemServiceManager() { return std::make_unique<WindowsServiceManager>(); }

}  // namespace veldra::helper
