#pragma once
// Everything around the window that touches the operating system: the close request (hide or
// exit), the exit sequence with its watchdog, saving the settings, the tray and hot-key
// toggles, the tray refresh, the proxy environment command and the local address.

#include <QString>

#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "actions/action_env.h"
#include "base/clock.h"
#include "base/completion.h"
#include "lifetime/lifetime.h"
#include "models/app_state.h"
#include "models/config.h"
#include "models/theme_props.h"
#include "models/traffic.h"
#include "state/container/provider.h"

namespace veldra {
class SystemProxyQueue;
}

namespace veldra::actions {

// What the exit and the single actions reach outside the state container. The entry fills
// in the window, tray and clipboard (they live above this layer); an empty hook means the
// thing does not exist here. The defaults are the process's own services.
struct SystemHooks {
  std::function<bool()> hasWindow = [] { return false; };
  // Tells the native side that the exit begins, then hides the window.
  std::function<QCoro::Task<void>()> hideForExit;
  std::function<void()> hideWindow;
  std::function<QCoro::Task<void>()> closeWindow;
  std::function<void()> toggleVisible;
  // The window's normal bounds with its scale, none while maximised, full screen or minimised
  // (the same capture as after a move or resize).
  std::function<QCoro::Task<std::optional<WindowProps>>(WindowProps current)> captureGeometry;
  std::function<QCoro::Task<void>()> shutdownTray;
  std::function<void(std::optional<Traffic> latest)> refreshTray;
  std::function<QCoro::Task<void>()> closeBootGuard;
  std::function<QCoro::Task<void>()> shutdownSupportSessions;
  std::function<void(const QString&)> setClipboard;
  // Null: the system proxy is not managed.
  std::function<SystemProxyQueue*()> proxyQueue;
  std::function<QCoro::Task<bool>(Config)> saveConfig;
  std::function<QCoro::Task<QString>()> readLocalIp;
  // Ends the database connection after the statements already queued; empty without one.
  std::function<QCoro::Task<void>()> closeDatabase;
  std::function<void(int code)> exitProcess;
  // The platform's light or dark appearance; empty where nothing reports it.
  std::function<Brightness()> platformBrightness;

  // The process's own preferences, system proxy, local address and process exit.
  static SystemHooks processDefaults();
};

// The process-wide hooks unless overridden (the entry and the tests install theirs).
extern const Provider<SystemHooks*> systemHooksProvider;

inline constexpr Millis kExitWatchdog{3000};

// Runs the shutdown once: every step guarded (a failure is remembered, the later steps still
// run), the core closed only after the system proxy was restored, the window closed after
// both, and the process exit exactly once, from the sequence or from the watchdog.
class SystemExitCoordinator {
 public:
  using Step = std::function<QCoro::Task<void>()>;

  SystemExitCoordinator(Clock& clock, Millis watchdog, Step closeWindow, Step closeCore, Step exitApplication);
  ~SystemExitCoordinator();
  SystemExitCoordinator(const SystemExitCoordinator&) = delete;
  SystemExitCoordinator& operator=(const SystemExitCoordinator&) = delete;

  // Later calls share the first one's result; their steps are not used.
  QCoro::Task<void> exit(Step prepare, Step restoreNetwork = {});
  bool started() const { return sequence_.has_value(); }

 private:
  QCoro::Task<void> runSequence(Step prepare, Step restoreNetwork, LifeWatch alive);
  QCoro::Task<void> guarded(Step step);
  QCoro::Task<void> restoreThenCloseCore(Step restoreNetwork);
  QCoro::Task<void> exitOnce();

  Clock& clock_;
  Millis watchdog_;
  Step closeWindow_;
  Step closeCore_;
  Step exitApplication_;
  std::optional<Completion<>> sequence_;
  std::optional<Completion<>> processExit_;
  TimerHandle watchdogTimer_;
  std::exception_ptr firstFailure_;
  Lifetime lifetime_;
};

class SystemAction : public Notifier<bool> {
 public:
  bool build() override { return false; }

  QCoro::Task<void> handleClose(bool allowExit = true);
  QCoro::Task<void> handleExit(bool saveSettings = true);
  // Whether an exit sequence has begun (the window must not come back then).
  bool exitStarted() const { return coordinator_ != nullptr; }
  QCoro::Task<void> savePreferences();
  QCoro::Task<void> restoreSystemNetwork();
  QCoro::Task<void> cleanupExitResources(bool saveSettings);
  QCoro::Task<void> closeCore();
  QCoro::Task<void> closeWindow();
  QCoro::Task<void> exitApplication();

  void updateTray();
  QCoro::Task<void> updateLocalIp();
  void copyProxyEnv();
  void updateAutoLaunch();
  void updateSystemProxy();
  void updateTun();
  void updateVisible();

 private:
  Container& container() { return ref().container(); }
  SystemHooks& hooks() { return *container().read(systemHooksProvider); }
  ActionEnv& env() { return *container().read(actionEnvProvider); }
  QCoro::Task<void> savePreferencesSafely();
  QCoro::Task<void> hideWindowForExit();
  QCoro::Task<void> settleDatabaseWrites();
  QCoro::Task<void> shutdownTraySafely();

  std::unique_ptr<SystemExitCoordinator> coordinator_;
  std::optional<Completion<>> coreClose_;
  Lifetime lifetime_;
};

extern const NotifierProvider<SystemAction> systemActionProvider;

}  // namespace veldra::actions
