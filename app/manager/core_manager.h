#pragma once
// The core manager: the application's listener of core events (logs, connections, DNS
// queries, delays, provider reloads, crashes, geo updates, route snapshots, dialer loops)
// and the follow-ups the core needs when settings change (full setup, live update,
// re-applied profile, log stream on or off).
//
// The root creates it once, after the application-state manager and before the
// connectivity manager, with the process container and itself as parent:
//   new CoreManager(GlobalState::instance().container(), rootObject);
// Destroying it stops event delivery and every listener.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "base/timing.h"
#include "core/core_events.h"
#include "models/core_messages.h"
#include "state/container/provider.h"

namespace veldra::manager {

// What the manager asks of the actions and the core. An empty member is filled with the
// application's own (runtime actions, the core handler, the dialogs).
struct CoreManagerHooks {
  std::function<void()> fullSetup;
  std::function<void()> updateConfigDebounce;
  std::function<void()> applyProfileDebounce;
  std::function<void()> applyIfGlobalRulesUsed;
  std::function<void(const Delay&)> setDelay;
  std::function<void()> updateGroupsDebounce;
  std::function<void(const GeoUpdateEvent&)> handleGeoUpdate;
  std::function<void(const RouteSnapshot&)> applyRouteSnapshot;
  // Makes the updating action exist (its stale-key sweep runs from then on).
  std::function<void()> startUpdatingSweep;
  std::function<QCoro::Task<void>()> startLog;
  std::function<QCoro::Task<void>()> stopLog;
  std::function<QCoro::Task<std::optional<ExternalProvider>>(QString name)> getExternalProvider;
  std::function<void(const QString& text)> showErrorBanner;
  // The core is gone: a running proxy stops locally (no core call).
  std::function<void()> coreGone;
  // Whether the application is in the foreground with the window active.
  std::function<bool()> isResumed;
  std::function<void(std::function<void()>)> afterFrame;
};
struct CoreManagerOptions {
  CoreManagerHooks hooks;
  CoreEventManager* events = nullptr;  // null: the process-wide one
  Debouncer* debouncer = nullptr;      // null: the process-wide ones
  Throttler* throttler = nullptr;
};

class CoreManager : public QObject, private CoreEventListener {
 public:
  using Hooks = CoreManagerHooks;
  using Options = CoreManagerOptions;

  static constexpr Millis kFollowUpDebounce{5000};
  static constexpr Millis kBannerThrottle{3000};

  CoreManager(state::Container& container, QObject* parent = nullptr, Options options = {});
  ~CoreManager() override;

 private:
  void onLog(const Log& log) override;
  void onDelay(const Delay& delay) override;
  void onRequest(const TrackerInfo& trackerInfo) override;
  void onRequestTraffic(const QHash<QString, RequestTrafficEntry>& traffic) override;
  void onDns(const DnsQuery& dnsQuery) override;
  void onLoaded(const QString& providerName) override;
  void onCrash(const QString& message) override;
  void onGeoUpdate(const GeoUpdateEvent& update) override;
  void onRouteChanged(const RouteSnapshot& routeSnapshot) override;
  void onDialerLoop(const QString& proxyName) override;

  void syncLogStream();
  QCoro::Task<void> handleLoaded(QString providerName);

  state::Container& container_;
  Hooks hooks_;
  Debouncer& debouncer_;
  Throttler& throttler_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra::manager
