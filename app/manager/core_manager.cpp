/*
 * Connects the core's events and the application's state to the actions that must follow them. The
 * constructor fills the empty hooks, registers as the core's event listener and subscribes to
 * state; from then on everything runs in callbacks. Logs, requests and DNS queries go straight
 * into their notifiers, while group refreshes and error banners pass through the debouncer and
 * throttler. Work that may run later takes a watch on the manager's lifetime and checks it before
 * touching a member.
 */
#include "manager/core_manager.h"

#include <QGuiApplication>

#include "actions/action_env.h"
#include "actions/proxies_action.h"
#include "actions/resource_action.h"
#include "actions/setup_action.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "core/core_handler.h"
#include "l10n/app_localizations.h"
#include "state/collections/rules.h"
#include "state/global_state.h"
#include "state/providers/core_params.h"
#include "state/providers/route_tracker.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"

namespace veldra::manager {

namespace {

using state::Container;

// Only empty members are filled, so a caller can replace one hook and keep the rest. The lambdas
// hold the container by reference and look up the notifier when called, so the container must
// outlive the manager.
void fillDefaults(CoreManager::Hooks& h, Container& c) {
  using namespace veldra::actions;
  // The hook returns void, so the outcome of the setup is discarded and callers cannot wait for
  // it.
  if (!h.fullSetup) h.fullSetup = [&c] { (void)Completion<bool>::from(c.notifier(setupActionProvider).fullSetup()); };
  if (!h.updateConfigDebounce) h.updateConfigDebounce = [&c] { c.notifier(setupActionProvider).updateConfigDebounce(); };
  if (!h.applyProfileDebounce) h.applyProfileDebounce = [&c] { c.notifier(setupActionProvider).applyProfileDebounce(); };
  if (!h.applyIfGlobalRulesUsed) {
    h.applyIfGlobalRulesUsed = [&c] { c.notifier(setupActionProvider).applyIfGlobalRulesUsed(); };
  }
  if (!h.setDelay) h.setDelay = [&c](const Delay& d) { c.notifier(proxiesActionProvider).setDelay(d); };
  if (!h.updateGroupsDebounce) h.updateGroupsDebounce = [&c] { c.notifier(proxiesActionProvider).updateGroupsDebounce(); };
  if (!h.handleGeoUpdate) {
    h.handleGeoUpdate = [&c](const GeoUpdateEvent& g) {
      c.notifier(geoResourceActionProvider).handleCoreUpdate(g.type, g.updating, g.skipped, g.error);
    };
  }
  if (!h.applyRouteSnapshot) {
    h.applyRouteSnapshot = [&c](const RouteSnapshot& s) { c.notifier(state::routeTrackerProvider).applySnapshot(s); };
  }
  if (!h.startUpdatingSweep) h.startUpdatingSweep = [&c] { (void)c.notifier(updatingActionProvider); };
  // Looked up on each call, so the environment needs its core handler only by the time one of
  // these three hooks runs.
  auto core = [&c]() -> CoreHandlerInterface* { return c.read(actionEnvProvider)->core; };
  if (!h.startLog) h.startLog = [core] { return core()->startLog(); };
  if (!h.stopLog) h.stopLog = [core] { return core()->stopLog(); };
  if (!h.getExternalProvider) h.getExternalProvider = [core](QString name) { return core()->getExternalProvider(name); };
  if (!h.showErrorBanner) {
    h.showErrorBanner = [](const QString& text) { state::GlobalState::instance().showBanner(text, true); };
  }
  if (!h.coreGone) h.coreGone = [&c] { c.notifier(setupActionProvider).coreGone(); };
  // A window that is visible but behind another application gives ApplicationInactive, so this
  // answers false.
  if (!h.isResumed) h.isResumed = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
  if (!h.afterFrame) h.afterFrame = [](std::function<void()> fn) { runAfterFrame(std::move(fn)); };
}

// A command whose failure the core API has already logged; nothing may escape the slot.
QCoro::Task<void> runUnobserved(std::function<QCoro::Task<void>()> command) {
  // The command is a copy in the coroutine frame, so the function and its captures last until the
  // awaited task ends, even if the manager goes meanwhile.
  try {
    co_await command();
  } catch (...) {
    logWarning("Core log stream switch failed: " + compactError(std::current_exception()));
  }
}

}  // namespace

CoreManager::CoreManager(state::Container& container, QObject* parent, Options options)
    : QObject(parent),
      container_(container),
      hooks_(std::move(options.hooks)),
      debouncer_(options.debouncer ? *options.debouncer : debouncer()),
      throttler_(options.throttler ? *options.throttler : throttler()) {
  using namespace veldra::state;
  // Has to precede the listeners and the sweep, since they call hooks without testing them for
  // emptiness.
  fillDefaults(hooks_, container_);
  CoreEventManager& events = options.events ? *options.events : coreEventManager();
  lifetime_ += events.listen(*this);
  hooks_.startUpdatingSweep();

  lifetime_ += container_.listen(currentProfileIdProvider,
                                 [this](const std::optional<std::optional<qint64>>& previous, const std::optional<qint64>& next) {
                                   // The outer optional says whether there was an earlier value,
                                   // the inner one whether a profile was selected. A first report
                                   // or a move from profile 3 to none runs a setup; 3 to 3 does
                                   // not.
                                   if (previous && *previous == next) return;
                                   hooks_.afterFrame([this, alive = lifetime_.watch()] {
                                     if (alive) hooks_.fullSetup();
                                   });
                                 });
  // An equal value is ignored: only a real difference, or a first report, schedules the live
  // update.
  lifetime_ += container_.listen(updateParamsProvider, [this](const std::optional<UpdateParams>& previous, const UpdateParams& next) {
    if (!previous || *previous != next) hooks_.updateConfigDebounce();
  });
  // Same test as above, but a changed patch re-applies the profile instead of updating the running
  // configuration.
  lifetime_ += container_.listen(setupPatchProvider, [this](const std::optional<SetupPatch>& previous, const SetupPatch& next) {
    if (!previous || *previous != next) hooks_.applyProfileDebounce();
  });
  // The first load, loading then data, does nothing here. Data followed by data passes, without
  // comparing the two.
  lifetime_ += container_.listen(globalRulesProvider, [this](const auto& previous, const auto& next) {
    // Only a change of the rules themselves; loading and errors without data are not one.
    if (previous && previous->hasValue() && next.hasValue()) hooks_.applyIfGlobalRulesUsed();
  });
  // The values handed in are ignored; syncLogStream reads the current state, so this trigger and
  // the status listener below share one rule.
  lifetime_ += container_.listen(select(appSettingProvider, [](const AppSettingProps& a) { return a.openLogs; }),
                                 [this](const std::optional<bool>&, const bool&) { syncLogStream(); });
  lifetime_ += container_.listen(
      coreStatusProvider,
      [this](const std::optional<CoreStatus>& previous, const CoreStatus& next) {
        // An empty previous value also differs from connected, so a first report of connected
        // syncs, while connected to connected does not.
        if (next == CoreStatus::connected && previous != CoreStatus::connected) syncLogStream();
      },
      true);
}

CoreManager::~CoreManager() = default;

// Does nothing while the core is not connected, because the next connect calls it again and
// applies the setting as it then stands.
void CoreManager::syncLogStream() {
  if (container_.read(state::coreStatusProvider) != CoreStatus::connected) return;
  const bool open = container_.read(state::appSettingProvider).openLogs;
  (void)Completion<>::from(runUnobserved(open ? hooks_.startLog : hooks_.stopLog));
}

void CoreManager::onLog(const Log& log) {
  container_.notifier(state::logsProvider).add(log);
  if (log.logLevel != LogLevel::error) return;
  // All core errors share one tag and so compete for the same 3000 ms window, which keeps a burst
  // from flooding the screen. The text is copied because the log is only borrowed for this call.
  throttler_.call(
      FunctionTag::coreErrorNotifier,
      [this, text = log.payload, alive = lifetime_.watch()] {
        if (alive) hooks_.showErrorBanner(text);
      },
      kBannerThrottle, true);
}

// The delay is stored at once, but the group refresh waits for 5000 ms of quiet: 100 results
// arriving a second apart lead to one refresh, not 100.
void CoreManager::onDelay(const Delay& delay) {
  hooks_.setDelay(delay);
  debouncer_.call(
      FunctionTag::updateDelay,
      [this, alive = lifetime_.watch()] {
        if (alive) hooks_.updateGroupsDebounce();
      },
      kFollowUpDebounce);
}

void CoreManager::onRequest(const TrackerInfo& trackerInfo) {
  container_.notifier(state::requestsProvider).add(trackerInfo);
  // Counted apart from the list, so the count grows by one per event whatever the list keeps.
  container_.notifier(state::requestCountProvider).update([](qint64 n) { return n + 1; });
}

void CoreManager::onRequestTraffic(const QHash<QString, RequestTrafficEntry>& traffic) {
  QHash<QString, std::pair<qint64, qint64>> updates;
  // The pair's order is download, then upload. Both are qint64, so a swap would compile and
  // exchange the figures.
  for (auto it = traffic.begin(); it != traffic.end(); ++it) updates.insert(it.key(), {it->download, it->upload});
  container_.notifier(state::requestsProvider).updateTraffic(updates);
}

void CoreManager::onDns(const DnsQuery& dnsQuery) {
  container_.notifier(state::dnsQueriesProvider).add(dnsQuery);
  container_.notifier(state::dnsQueryCountProvider).update([](qint64 n) { return n + 1; });
}

void CoreManager::onLoaded(const QString& providerName) { (void)Completion<>::from(handleLoaded(providerName)); }

QCoro::Task<void> CoreManager::handleLoaded(QString providerName) {
  // Taken before the wait: afterwards the manager may be gone, and only this local can tell.
  const LifeWatch alive = lifetime_.watch();
  std::optional<ExternalProvider> provider;
  try {
    provider = co_await hooks_.getExternalProvider(providerName);
  } catch (...) {
    // Uses only locals and the parameter, so it needs no check of the watch. The stored provider
    // stays as it was.
    logError("Loading provider " + providerName + " failed: " + compactError(std::current_exception()));
    co_return;
  }
  if (!alive) co_return;
  container_.notifier(state::providersProvider).setProvider(provider);
  debouncer_.call(
      FunctionTag::loadedProvider,
      [this, alive] {
        if (alive) hooks_.updateGroupsDebounce();
      },
      kFollowUpDebounce);
}

// Only the first report of a connection counts; once the status is disconnected, repeats return
// before the hooks and the banner.
void CoreManager::onCrash(const QString& message) {
  auto& status = container_.notifier(state::coreStatusProvider);
  if (status.state() != CoreStatus::connected) return;
  status.setState(CoreStatus::disconnected);
  // No core means no proxy: the run state must not go on showing one (the system proxy follows).
  hooks_.coreGone();
  // In the background the banner is dropped, not kept for later.
  if (hooks_.isResumed()) hooks_.showErrorBanner(message);
}

void CoreManager::onGeoUpdate(const GeoUpdateEvent& update) { hooks_.handleGeoUpdate(update); }

void CoreManager::onRouteChanged(const RouteSnapshot& routeSnapshot) { hooks_.applyRouteSnapshot(routeSnapshot); }

// Has its own tag, so a loop banner and a core error banner do not suppress each other. Loops of
// different proxies do share it.
void CoreManager::onDialerLoop(const QString& proxyName) {
  throttler_.call(
      FunctionTag::dialerLoopNotifier,
      [this, proxyName, alive = lifetime_.watch()] {
        // Localised when the banner is shown, so it follows the language in use at that moment.
        if (alive) hooks_.showErrorBanner(currentAppLocalizations().dialerProxyLoopStopped(proxyName));
      },
      kBannerThrottle, true);
}

}  // namespace veldra::manager
