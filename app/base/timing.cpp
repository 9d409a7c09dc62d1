/*
 * Runs keyed jobs later or at a limited rate on timers from the application clock. An entry in a
 * timer map marks its key as waiting or blocked, and the timer's callback removes it. Callbacks
 * hold a pointer to their owner, so the destructors cancel what is still pending.
 */
#include "base/timing.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace veldra {

namespace detail {

void reportScheduledFailure(const QString& key, std::exception_ptr failure) {
  // C++ exceptions carry no stack trace, so the line ends with the failure's text.
  logWarning(QStringLiteral("Scheduled task ") + key + QStringLiteral(" failed: ") + compactError(failure));
}

}  // namespace detail

Debouncer::~Debouncer() {
  for (auto& [key, timer] : timers_) timer.cancel();
}

void Debouncer::schedule(const TimingKey& key, ScheduledJob job, Millis duration) {
  if (auto it = timers_.find(key); it != timers_.end()) {
    it->second.cancel();
    timers_.erase(it);
  }
  jobs_[key] = std::move(job);
  timers_[key] = appClock().schedule(duration, [this, key] {
    // Both entries go before the job runs, so the job may schedule its own key again without
    // losing the new timer or overwriting the function being executed.
    timers_.erase(key);
    auto pending = jobs_.extract(key);
    if (!pending.empty() && pending.mapped()) pending.mapped()();
  });
}

void Debouncer::cancel(const TimingKey& key) {
  if (auto it = timers_.find(key); it != timers_.end()) {
    it->second.cancel();
    timers_.erase(it);
  }
  jobs_.erase(key);
}

Throttler::~Throttler() {
  for (auto& [key, timer] : timers_) timer.cancel();
}

bool Throttler::start(const TimingKey& key, ScheduledJob job, Millis duration, bool fire) {
  if (timers_.count(key) != 0) return true;
  if (fire) {
    job();
    timers_[key] = appClock().schedule(duration, [this, key] { timers_.erase(key); });
  } else {
    // The key is freed after the job, so a call under the same key from inside the job is still
    // dropped.
    timers_[key] = appClock().schedule(duration, [this, key, job = std::move(job)] {
      job();
      timers_.erase(key);
    });
  }
  return false;
}

Debouncer& debouncer() {
  static auto* instance = new Debouncer();  // never destroyed: timers may outlive statics
  return *instance;
}

Throttler& throttler() {
  static auto* instance = new Throttler();
  return *instance;
}

void runAfterFrame(std::function<void()> callback) {
  // Queued, so the callback runs from the application thread's event loop, even when posted from
  // that thread. Exceptions are caught here so that none reaches Qt's event dispatch.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [callback = std::move(callback)] {
        try {
          callback();
        } catch (...) {
          logWarning(QStringLiteral("After-frame callback failed: ") + compactError(std::current_exception()));
        }
      },
      Qt::QueuedConnection);
}

}  // namespace veldra
