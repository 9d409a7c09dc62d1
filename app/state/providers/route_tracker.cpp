#include "state/providers/route_tracker.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

#include <algorithm>

#include "base/common_print.h"
#include "base/text_form.h"
#include "core/core_method.h"
#include "state/providers/core_params.h"
#include "state/providers/runtime_providers.h"

namespace veldra::state {

void postMicrotask(std::function<void()> fn) {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

const Provider<CoreController*> coreHandlerProvider("coreHandlerProvider", Lifespan::keepAlive,
                                                    [](Ref&) { return &coreController(); });

const NotifierProvider<RouteTracker> routeTrackerProvider("routeTrackerProvider", Lifespan::keepAlive);

namespace {

void logCoreFailure(const QString& prefix, std::exception_ptr error) {
  commonPrint().log(prefix + compactError(error), coreFailureLogLevel(error));
}

}  // namespace

RouteState RouteTracker::build() {
  Ref r = ref();
  r.onDispose([this] { cancelRetry(); });
  r.listen(isStartProvider, [this](const auto&, const bool&) { scheduleSyncProxied(); });
  r.listen(suspendProvider, [this](const auto&, const bool&) { scheduleSyncProxied(); });
  r.listen(initProvider, [this](const auto&, const bool&) { subscribe(); });
  r.listen(appVisibleProvider, [this](const auto&, const bool& visible) {
    if (visible) {
      subscribe();
    } else if (watcherCount_ > 0) {
      unsubscribe();
    }
  });
  r.listen(coreStatusProvider, [this](const auto&, const CoreStatus& status) {
    if (status == CoreStatus::connected) {
      subscribe();
    } else {
      dropSync();
    }
  });
  RouteState initial;
  initial.proxied = proxiedNow();
  return initial;
}

bool RouteTracker::proxiedNow() {
  Ref r = ref();
  return r.read(isStartProvider) && !r.read(suspendProvider);
}

void RouteTracker::scheduleSyncProxied() {
  if (syncQueued_) return;
  syncQueued_ = true;
  postMicrotask([this, alive = lifetime_.watch()] {
    if (!alive) return;
    syncQueued_ = false;
    if (!mounted()) return;
    const bool proxied = proxiedNow();
    if (state().proxied != proxied) {
      RouteState next = state();
      next.proxied = proxied;
      setState(next);
    }
  });
}

bool RouteTracker::ready() {
  if (watcherCount_ <= 0 || !mounted()) return false;
  Ref r = ref();
  return r.read(appVisibleProvider) && r.read(initProvider) && r.read(coreStatusProvider) == CoreStatus::connected;
}

void RouteTracker::subscribe() {
  if (retryPending_) {
    retryTimer_.cancel();
    retryPending_ = false;
  }
  if (!ready()) return;
  if (subscribing_) {
    resubscribe_ = true;
    return;
  }
  subscribeTask();  // runs on; its frame ends with it
}

QCoro::Task<void> RouteTracker::subscribeTask() {
  subscribing_ = true;
  resubscribe_ = false;
  const quint64 generation = ++generation_;
  const LifeWatch alive = lifetime_.watch();
  CoreController* controller = ref().read(coreHandlerProvider);
  std::optional<RouteSnapshot> snapshot;
  try {
    snapshot = co_await controller->core().watchRoute(true);
  } catch (...) {
    if (alive) logCoreFailure(QStringLiteral("watchRoute failed: "), std::current_exception());
  }
  if (!alive) co_return;
  subscribing_ = false;
  if (!mounted()) co_return;
  if (generation_ == generation) {
    if (snapshot) {
      retryAttempt_ = 0;
      applySnapshot(*snapshot);
    } else if (!resubscribe_) {
      retryLater();
    }
  }
  if (resubscribe_) subscribe();
}

void RouteTracker::retryLater() {
  constexpr int last = int(std::size(kRetryDelays)) - 1;
  const Millis delay = kRetryDelays[std::clamp(retryAttempt_, 0, last)];
  ++retryAttempt_;
  retryPending_ = true;
  retryTimer_ = appClock().schedule(delay, [this, alive = lifetime_.watch()] {
    if (!alive) return;
    retryPending_ = false;
    subscribe();
  });
}

void RouteTracker::cancelRetry() {
  retryTimer_.cancel();
  retryPending_ = false;
  retryAttempt_ = 0;
}

void RouteTracker::unsubscribe() {
  cancelRetry();
  const quint64 generation = ++generation_;
  postMicrotask([this, alive = lifetime_.watch(), generation] {
    if (!alive || !mounted() || generation_ != generation || !state().live) return;
    RouteState next = state();
    next.live = false;
    setState(next);
  });
  if (!mounted() || ref().read(coreStatusProvider) != CoreStatus::connected) return;
  CoreController* controller = ref().read(coreHandlerProvider);
  [](CoreController* c) -> QCoro::Task<void> {
    try {
      co_await c->core().watchRoute(false);
    } catch (...) {
      logCoreFailure(QStringLiteral("watchRoute release failed: "), std::current_exception());
    }
  }(controller);
}

void RouteTracker::dropSync() {
  cancelRetry();
  ++generation_;
  if (state().synced || state().live) {
    RouteState next = state();
    next.synced = false;
    next.live = false;
    setState(next);
  }
}

void RouteTracker::attach() {
  if (watcherCount_++ == 0) subscribe();
}

void RouteTracker::detach() {
  if (watcherCount_ <= 0) return;
  if (watcherCount_-- == 1) unsubscribe();
}

void RouteTracker::applySnapshot(const RouteSnapshot& snapshot) {
  RouteState next = state();
  next.coreEpoch = snapshot.coreEpoch;
  next.routeVersion = snapshot.routeVersion;
  if (!next.synced) next.hostEpoch += 1;
  next.synced = true;
  next.live = true;
  setState(next);
}

void RouteTracker::bumpHostEpoch() {
  RouteState next = state();
  next.hostEpoch += 1;
  setState(next);
}

void RouteTracker::markResumed() {
  RouteState next = state();
  next.resumes += 1;
  setState(next);
}

}  // namespace veldra::state
