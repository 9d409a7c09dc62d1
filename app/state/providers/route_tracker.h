#pragma once
// How the core currently routes traffic, as far as results that depend on the route need to
// know: the core's epoch and route version, a host epoch of our own (moved by host network
// changes and by every loss of contact) and whether our traffic goes through the proxy.
// The core's route watch is held only while a routed probe needs it.

#include <QString>

#include <cstddef>

#include "base/clock.h"
#include "lifetime/lifetime.h"
#include "core/core_controller.h"
#include "models/network_probe.h"
#include "state/container/provider.h"

namespace veldra::state {

struct RouteState {
  qint64 coreEpoch = 0;
  qint64 routeVersion = 0;
  qint64 hostEpoch = 0;
  bool proxied = false;
  bool synced = false;
  bool live = false;
  qint64 resumes = 0;
  bool operator==(const RouteState&) const = default;
};

// The process-wide core controller; tests put their own in its place.
extern const Provider<CoreController*> coreHandlerProvider;

class RouteTracker : public Notifier<RouteState> {
 public:
  RouteState build() override;

  void attach();
  void detach();
  void applySnapshot(const RouteSnapshot& snapshot);
  void bumpHostEpoch();
  void markResumed();
  // Asks the core for a fresh snapshot when the tracker may hold the watch; also the
  // probes' way of asking for a resynchronisation.
  void subscribe();

  int watcherCount() const { return watcherCount_; }
  // The retry delays of a failing watch, in order; the last one repeats.
  static constexpr Millis kRetryDelays[] = {Millis(1000), Millis(2000), Millis(5000), Millis(10000), Millis(30000)};

 private:
  QCoro::Task<void> subscribeTask();
  bool ready();
  bool proxiedNow();
  void scheduleSyncProxied();
  void retryLater();
  void cancelRetry();
  void unsubscribe();
  void dropSync();

  int watcherCount_ = 0;
  quint64 generation_ = 0;
  bool subscribing_ = false;
  bool resubscribe_ = false;
  bool syncQueued_ = false;
  TimerHandle retryTimer_;
  bool retryPending_ = false;
  int retryAttempt_ = 0;
  Lifetime lifetime_;  // last: its watches end first
};

extern const NotifierProvider<RouteTracker> routeTrackerProvider;

// Runs `fn` after the current listener returned, on the UI thread's event loop.
void postMicrotask(std::function<void()> fn);

}  // namespace veldra::state
