#pragma once
// Timing tools shared by the runtime actions, state layer, core event handling and screens:
// a keyed debouncer and a keyed throttler (one process-wide instance each), a bounded
// retry, a time-out with a fallback, runAfterFrame and LatestCompute (latest_compute.h).
// All of it runs on the UI thread's event loop; durations go through appClock(), so tests
// run on FakeClock. Scheduled jobs never throw into the timer: failures are logged.

#include <QString>

#include <chrono>
#include <compare>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "base/completion.h"
#include "base/enum_table.h"
#include "base/common_print.h"

namespace veldra {

// Names of the debounced and throttled jobs.
enum class FunctionTag {
  applyProfile,
  autoLaunch,
  changeProxy,
  coreErrorNotifier,
  dialerLoopNotifier,
  dnsQueries,
  loadedProvider,
  networkChange,
  requests,
  savePreferences,
  suspend,
  updateConfig,
  updateDelay,
  updateGroups,
};

template <>
struct EnumNames<FunctionTag> {
  static constexpr std::array<std::pair<FunctionTag, std::string_view>, 14> table{{
      {FunctionTag::applyProfile, "applyProfile"},
      {FunctionTag::autoLaunch, "autoLaunch"},
      {FunctionTag::changeProxy, "changeProxy"},
      {FunctionTag::coreErrorNotifier, "coreErrorNotifier"},
      {FunctionTag::dialerLoopNotifier, "dialerLoopNotifier"},
      {FunctionTag::dnsQueries, "dnsQueries"},
      {FunctionTag::loadedProvider, "loadedProvider"},
      {FunctionTag::networkChange, "networkChange"},
      {FunctionTag::requests, "requests"},
      {FunctionTag::savePreferences, "savePreferences"},
      {FunctionTag::suspend, "suspend"},
      {FunctionTag::updateConfig, "updateConfig"},
      {FunctionTag::updateDelay, "updateDelay"},
      {FunctionTag::updateGroups, "updateGroups"},
  }};
};

// "FunctionTag." and the value's name.
inline QString toString(FunctionTag tag) { return QStringLiteral("FunctionTag.") + wireNameQ(tag); }

// A key of the debouncer and throttler: a tag, or a tag with a further value (the proxy
// selection debounces each group separately under (changeProxy, group name)).
struct TimingKey {
  FunctionTag tag;
  std::optional<QString> value;

  TimingKey(FunctionTag t) : tag(t) {}  // NOLINT: a bare tag is a key
  TimingKey(FunctionTag t, QString v) : tag(t), value(std::move(v)) {}

  bool operator==(const TimingKey&) const = default;
  bool operator<(const TimingKey& o) const {
    if (tag != o.tag) return tag < o.tag;
    return value < o.value;
  }
  // "FunctionTag.x", or "(FunctionTag.x, value)".
  QString toString() const {
    return value ? QStringLiteral("(%1, %2)").arg(veldra::toString(tag), *value) : veldra::toString(tag);
  }
};

inline constexpr Millis kDefaultDebounce{600};

namespace detail {

void reportScheduledFailure(const QString& key, std::exception_ptr failure);

// The job's own copy lives in this frame until its task ends: a capturing coroutine
// lambda reads its captures after each suspension, long after the scheduled job is gone.
template <typename F>
QCoro::Task<void> runAndReport(F fn, QString key) {
  try {
    co_await fn();
  } catch (...) {
    reportScheduledFailure(key, std::current_exception());
  }
}

// Runs a job and logs its failure, thrown at once or reported later by its task.
template <typename F>
void applyAndReport(const QString& key, F& fn) {
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
    try {
      fn();
    } catch (...) {
      reportScheduledFailure(key, std::current_exception());
    }
  } else {
    runAndReport(fn, key);  // runs on; the task frees itself when done
  }
}

}  // namespace detail

// A scheduled job: a plain function, or one that returns a QCoro task whose failure is
// logged when it comes. Arguments are bound into the function.
using ScheduledJob = std::function<void()>;

template <typename F>
ScheduledJob makeScheduledJob(const QString& key, F fn) {
  return [key, fn = std::move(fn)]() mutable { detail::applyAndReport(key, fn); };
}

// Trailing debounce: the latest call under a key wins and runs `duration` after that call.
class Debouncer {
 public:
  Debouncer() = default;
  Debouncer(const Debouncer&) = delete;
  Debouncer& operator=(const Debouncer&) = delete;
  ~Debouncer();

  template <typename F>
  void call(const TimingKey& key, F fn, Millis duration = kDefaultDebounce) {
    schedule(key, makeScheduledJob(key.toString(), std::move(fn)), duration);
  }
  // Drops the key's pending job; it never runs.
  void cancel(const TimingKey& key);
  bool isPending(const TimingKey& key) const { return timers_.count(key) != 0; }

 private:
  void schedule(const TimingKey& key, ScheduledJob job, Millis duration);

  std::map<TimingKey, TimerHandle> timers_;
  std::map<TimingKey, ScheduledJob> jobs_;
};

// Keyed throttle. Returns true when the call was dropped because the key is inside its
// window. With `fire` the job runs at once and the window only blocks the key; without it
// the window's first job runs when the window ends.
class Throttler {
 public:
  Throttler() = default;
  Throttler(const Throttler&) = delete;
  Throttler& operator=(const Throttler&) = delete;
  ~Throttler();

  template <typename F>
  bool call(const TimingKey& key, F fn, Millis duration, bool fire = false) {
    return start(key, makeScheduledJob(key.toString(), std::move(fn)), duration, fire);
  }
  bool isThrottled(const TimingKey& key) const { return timers_.count(key) != 0; }

 private:
  bool start(const TimingKey& key, ScheduledJob job, Millis duration, bool fire);

  std::map<TimingKey, TimerHandle> timers_;
};

// The process-wide instances; they live for the whole process.
Debouncer& debouncer();
Throttler& throttler();

inline constexpr int kRetryAttempts = 3;
inline constexpr Millis kRetryPause{200};

// Runs the task up to three times, 200 ms apart, while `shouldRetry` holds for its result;
// returns the last result. Failures of the task end the retry and reach the caller.
template <typename T>
QCoro::Task<T> retry(std::function<QCoro::Task<T>()> task, std::function<bool(const T&)> shouldRetry) {
  for (int attempt = 1;; ++attempt) {
    T result = co_await task();
    if (!shouldRetry(result) || attempt >= kRetryAttempts) co_return result;
    co_await appClock().sleep(kRetryPause);
  }
}

// Runs an asynchronous function and returns its result unchanged (the place where core
// calls are watched).
template <typename T>
QCoro::Task<T> handleWatch(std::function<QCoro::Task<T>()> fn) {
  co_return co_await fn();
}

inline constexpr Millis kDefaultTimeout{180000};

// The pending result, or, when it has not arrived after `timeout`, the fallback's result
// (a failure of the fallback is the failure of the whole). The pending work is not
// cancelled; its late result is dropped.
template <typename T, typename Fallback>
QCoro::Task<T> withTimeout(QCoro::Task<T> pending, Fallback fallback, Millis timeout = kDefaultTimeout) {
  auto result = Completion<T>::from(std::move(pending));
  if (co_await result.waitFor(appClock(), timeout)) co_return result.take();
  if constexpr (std::is_same_v<std::invoke_result_t<Fallback&>, QCoro::Task<T>>) {
    co_return co_await fallback();
  } else {
    co_return fallback();
  }
}

// Runs the callback once after the next frame. There is no frame scheduler in this layer,
// so it runs from the event loop as soon as possible (a zero-delay post).
void runAfterFrame(std::function<void()> callback);

}  // namespace veldra
