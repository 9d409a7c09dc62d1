/*
 * Carries out the shell's single actions and the ordered exit of the application. handleClose()
 * either hides the window or goes on to handleExit(), which packs the cleanup into steps for a
 * SystemExitCoordinator. The coordinator runs them once, remembers the first failure, and ends the
 * process through a shared exit that a watchdog can also trigger. Platform work is reached through
 * SystemHooks, whose functions may be empty and are tested before use where that matters. The
 * tray, address and toggle actions stand apart from this sequence and mostly read or change
 * provider state.
 */
#include "actions/system_action.h"

#include <QCoreApplication>

#include <cstdlib>

#include "actions/system_proxy_channel.h"
#include "base/common_print.h"
#include "core/core_handler.h"
#include "settings/preferences.h"
#include "state/collections/optimistic.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/local_address.h"
#include "system/system_proxy_queue.h"

namespace veldra::actions {

namespace {

// Runs the steps at once and waits for all; each step guards its own failures.
QCoro::Task<void> allOf(std::vector<QCoro::Task<void>> tasks) {
  // QCoro tasks start when they are created, so the steps already run side by side; the loop only
  // collects them, and the wait lasts as long as the slowest.
  for (auto& t : tasks) co_await t;
}

QCoro::Task<void> nothing() { co_return; }

// Takes the handler as an argument, so the running close does not depend on the action object.
QCoro::Task<void> closeCoreOnce(CoreHandlerInterface* core) { co_await core->close(); }

}  // namespace

SystemHooks SystemHooks::processDefaults() {
  SystemHooks h;
  h.proxyQueue = [] { return &systemProxyQueue(); };
  h.saveConfig = [](Config config) { return Preferences::instance().saveConfig(std::move(config)); };
  h.readLocalIp = [] { return getLocalIpAddress(); };
  // std::_Exit runs no destructors and no atexit handlers, so whatever must be kept has to be
  // written before this call.
  h.exitProcess = [](int code) { std::_Exit(code); };
  return h;
}

const Provider<SystemHooks*> systemHooksProvider("systemHooksProvider", Lifespan::keepAlive, [](Ref&) {
  // One static object serves the whole process, so the pointer stays valid and a hook set through
  // it is seen by every container.
  static SystemHooks hooks = SystemHooks::processDefaults();
  return &hooks;
});

// ---- the coordinator

SystemExitCoordinator::SystemExitCoordinator(Clock& clock, Millis watchdog, Step closeWindow, Step closeCore,
                                             Step exitApplication)
    : clock_(clock),
      watchdog_(watchdog),
      closeWindow_(std::move(closeWindow)),
      closeCore_(std::move(closeCore)),
      exitApplication_(std::move(exitApplication)) {}

SystemExitCoordinator::~SystemExitCoordinator() { watchdogTimer_.cancel(); }

QCoro::Task<void> SystemExitCoordinator::exit(Step prepare, Step restoreNetwork) {
  // Only the first call starts a sequence. Later calls wait for the same one, and the steps they
  // bring are dropped.
  if (!sequence_) {
    LifeWatch alive = lifetime_.watch();
    // The watchdog is set before the sequence starts, because a sequence that finishes without
    // waiting cancels it at once; set afterwards, it would be left running.
    watchdogTimer_ = clock_.schedule(watchdog_, [this, alive] {
      if (!alive) return;
      // The exit runs on even when a step hangs; its own failure changes nothing here.
      Completion<> once = Completion<>::from(exitOnce());
      Q_UNUSED(once);
    });
    sequence_ = Completion<>::from(runSequence(std::move(prepare), std::move(restoreNetwork), alive));
  }
  Completion<> pending = *sequence_;
  co_await pending.wait();
}

QCoro::Task<void> SystemExitCoordinator::guarded(Step step) {
  if (!step) co_return;
  try {
    co_await step();
  } catch (...) {
    // Only the first failure is kept, and the steps after it still run. runSequence() throws it at
    // the very end.
    if (!firstFailure_) firstFailure_ = std::current_exception();
  }
}

// The network is restored before the core is closed, and a failed restore does not prevent the
// close because both steps are guarded.
QCoro::Task<void> SystemExitCoordinator::restoreThenCloseCore(Step restoreNetwork) {
  co_await guarded(std::move(restoreNetwork));
  co_await guarded(closeCore_);
}

// Without a network step the order is prepare, window, core. With one, prepare runs beside the
// restore and the core close, and the window is closed last. The watch is passed by value, so it
// can be tested after a wait even if the coordinator is gone.
QCoro::Task<void> SystemExitCoordinator::runSequence(Step prepare, Step restoreNetwork, LifeWatch alive) {
  if (!restoreNetwork) {
    co_await guarded(std::move(prepare));
    if (!alive) co_return;
    co_await guarded(closeWindow_);
    if (!alive) co_return;
    co_await guarded(closeCore_);
  } else {
    // Both tasks are created before either is awaited, which is what makes them overlap.
    QCoro::Task<void> preparing = guarded(std::move(prepare));
    QCoro::Task<void> network = restoreThenCloseCore(std::move(restoreNetwork));
    co_await preparing;
    co_await network;
    if (!alive) co_return;
    co_await guarded(closeWindow_);
  }
  if (!alive) co_return;
  watchdogTimer_.cancel();
  // The exit is attempted even after a failed step; the stored failure is thrown only if the
  // process is still there afterwards.
  co_await guarded([this] { return exitOnce(); });
  if (alive && firstFailure_) std::rethrow_exception(firstFailure_);
}

QCoro::Task<void> SystemExitCoordinator::exitOnce() {
  // Watchdog and sequence may both arrive here, but the exit step is started once and the second
  // caller waits for it.
  if (!processExit_) processExit_ = Completion<>::from(exitApplication_ ? exitApplication_() : nothing());
  Completion<> pending = *processExit_;
  co_await pending.wait();
}

// ---- SystemAction

QCoro::Task<void> SystemAction::handleClose(bool allowExit) {
  // With exit not allowed, or with the setting to minimize, the settings are saved and the window
  // is hidden at most; the process goes on.
  if (container().read(appSettingProvider).minimizeOnExit || !allowExit) {
    co_await savePreferencesSafely();
    SystemHooks& h = hooks();
    if (h.hasWindow() && h.hideWindow) h.hideWindow();
    co_return;
  }
  co_await handleExit();
}

QCoro::Task<void> SystemAction::handleExit(bool saveSettings) {
  const bool window = hooks().hasWindow();
  // The coordinator is kept, so a second request to exit joins the first instead of repeating the
  // cleanup.
  if (!coordinator_) {
    coordinator_ = std::make_unique<SystemExitCoordinator>(
        env().clockRef(), kExitWatchdog, [this] { return closeWindow(); }, [this] { return closeCore(); },
        [this] { return exitApplication(); });
  }
  SystemExitCoordinator::Step prepare = [this, window, saveSettings]() -> QCoro::Task<void> {
    std::vector<QCoro::Task<void>> steps;
    steps.push_back(hideWindowForExit());
    steps.push_back(cleanupExitResources(saveSettings));
    steps.push_back(settleDatabaseWrites());
    // The window flag is read once and decides where the network is restored: here without a
    // window, or as the separate step below with one. Thus the restore belongs to exactly one of
    // the two places.
    if (!window) steps.push_back(restoreSystemNetwork());
    SystemHooks& h = hooks();
    if (h.shutdownSupportSessions) steps.push_back(h.shutdownSupportSessions());
    co_await allOf(std::move(steps));
  };
  SystemExitCoordinator::Step restore;
  if (window) restore = [this] { return restoreSystemNetwork(); };
  co_await coordinator_->exit(std::move(prepare), std::move(restore));
}

QCoro::Task<void> SystemAction::hideWindowForExit() {
  SystemHooks& h = hooks();
  if (!h.hasWindow() || !h.hideForExit) co_return;
  try {
    co_await h.hideForExit();
  } catch (...) {
    logWarning(QStringLiteral("Window hide failed: ") + compactError(std::current_exception()));
  }
}

QCoro::Task<void> SystemAction::settleDatabaseWrites() {
  // A change already shown (a profile just added) is written before the process ends;
  // the watchdog bounds the wait.
  co_await state::allWritesSettled();
  SystemHooks& h = hooks();
  // The writes are awaited before this point, so the database is closed only after they have
  // settled.
  if (!h.closeDatabase) co_return;
  try {
    co_await h.closeDatabase();
  } catch (...) {
    logError(QStringLiteral("Database close failed: ") + compactError(std::current_exception()));
  }
}

QCoro::Task<void> SystemAction::savePreferences() {
  Container& c = container();
  SystemHooks& h = hooks();
  if (h.hasWindow() && h.captureGeometry) {
    try {
      // The geometry is taken before the configuration is read, so the saved document can include
      // it. A failed capture is logged and the save still happens with the previous geometry.
      const std::optional<WindowProps> geometry = co_await h.captureGeometry(c.read(windowSettingProvider));
      if (geometry) c.notifier(windowSettingProvider).setState(*geometry);
    } catch (...) {
      logWarning(QStringLiteral("Window geometry capture failed: ") + compactError(std::current_exception()));
    }
  }
  if (!h.saveConfig) co_return;
  const Config config = c.read(configProvider);
  // A false answer becomes an exception here, so direct callers learn of it;
  // savePreferencesSafely() turns it into a log line.
  if (!co_await h.saveConfig(config)) throw AppException(QStringLiteral("the preferences store is unavailable"));
}

QCoro::Task<void> SystemAction::savePreferencesSafely() {
  try {
    co_await savePreferences();
  } catch (...) {
    logError(QStringLiteral("Preferences save failed: ") + compactError(std::current_exception()));
  }
}

QCoro::Task<void> SystemAction::shutdownTraySafely() {
  SystemHooks& h = hooks();
  if (!h.shutdownTray) co_return;
  try {
    co_await h.shutdownTray();
  } catch (...) {
    logError(QStringLiteral("Tray shutdown failed: ") + compactError(std::current_exception()));
  }
}

QCoro::Task<void> SystemAction::cleanupExitResources(bool saveSettings) {
  std::vector<QCoro::Task<void>> steps;
  // Saving can be left out by the caller, while the tray and the boot guard are handled in either
  // case.
  if (saveSettings) steps.push_back(savePreferencesSafely());
  steps.push_back(shutdownTraySafely());
  SystemHooks& h = hooks();
  if (h.closeBootGuard) steps.push_back(h.closeBootGuard());
  co_await allOf(std::move(steps));
}

QCoro::Task<void> SystemAction::restoreSystemNetwork() {
  SystemHooks& h = hooks();
  SystemProxyQueue* queue = h.proxyQueue ? h.proxyQueue() : nullptr;
  // A missing queue means there is nothing to restore.
  if (queue) co_await queue->close();
}

QCoro::Task<void> SystemAction::closeCore() {
  // The core handler is closed once, whoever asks.
  if (!coreClose_) coreClose_ = Completion<>::from(closeCoreOnce(env().core));
  Completion<> pending = *coreClose_;
  co_await pending.wait();
  logInfo(QStringLiteral("exit"));
}

QCoro::Task<void> SystemAction::closeWindow() {
  SystemHooks& h = hooks();
  if (h.hasWindow() && h.closeWindow) co_await h.closeWindow();
}

QCoro::Task<void> SystemAction::exitApplication() {
  SystemHooks& h = hooks();
  // Ends the process only when there is a window; without one the step returns and the sequence
  // completes normally.
  if (h.hasWindow() && h.exitProcess) h.exitProcess(0);
  co_return;
}

// ---- single actions

void SystemAction::updateTray() {
  SystemHooks& h = hooks();
  if (!h.refreshTray) return;
  const FixedList<Traffic> traffics = container().read(trafficsProvider);
  std::optional<Traffic> latest;
  // The newest entry is the last one. An empty list passes nullopt, so the tray is refreshed even
  // without a measurement.
  if (!traffics.isEmpty()) latest = traffics[traffics.size() - 1];
  h.refreshTray(latest);
}

QCoro::Task<void> SystemAction::updateLocalIp() {
  LifeWatch alive = lifetime_.watch();
  // The old address disappears at once and the new one is read 300 ms later. The watch is tested
  // after each wait, since the action may have ended meanwhile.
  container().notifier(localIpProvider).setState(std::nullopt);
  co_await env().clockRef().sleep(Millis(300));
  if (!alive || !mounted()) co_return;
  SystemHooks& h = hooks();
  if (!h.readLocalIp) co_return;
  const QString address = co_await h.readLocalIp();
  if (alive && mounted()) container().notifier(localIpProvider).setState(address);
}

void SystemAction::copyProxyEnv() {
  SystemHooks& h = hooks();
  if (h.setClipboard) h.setClipboard(proxyEnvCommand(container().read(patchClashConfigProvider).mixedPort));
}

void SystemAction::updateAutoLaunch() {
  container().notifier(appSettingProvider).update([](AppSettingProps s) {
    s.autoLaunch = !s.autoLaunch;
    return s;
  });
}

void SystemAction::updateSystemProxy() {
  // Under unified control the system proxy has no switch of its own, so the toggle is ignored.
  if (container().read(unifiedProxyControlProvider)) return;
  container().notifier(networkSettingProvider).update([](NetworkProps n) {
    n.systemProxy = !n.systemProxy;
    return n;
  });
}

void SystemAction::updateTun() {
  container().notifier(patchClashConfigProvider).update([](PatchClashConfig p) {
    p.tun.enable = !p.tun.enable;
    return p;
  });
}

void SystemAction::updateVisible() {
  SystemHooks& h = hooks();
  if (h.hasWindow() && h.toggleVisible) h.toggleVisible();
}

const NotifierProvider<SystemAction> systemActionProvider("systemActionProvider", Lifespan::keepAlive);

}  // namespace veldra::actions
