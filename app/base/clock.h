#pragma once
// Injectable time. Code that waits, times out, debounces or stamps times asks a Clock,
// never QTimer or QDateTime::currentDateTime directly, so tests run on FakeClock and
// never sleep. appClock() is the process-wide clock; ScopedClock swaps it in a test.

#include <QDateTime>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"

namespace veldra {

using Millis = std::chrono::milliseconds;

// Cancels a scheduled callback; copies share the one timer. Destroying it does not cancel.
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<std::function<void()>> cancel) : cancel_(std::move(cancel)) {}
  void cancel() {
    if (cancel_ && *cancel_) {
      auto c = std::move(*cancel_);
      *cancel_ = nullptr;
      c();
    }
  }

 private:
  std::shared_ptr<std::function<void()>> cancel_;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall-clock time, UTC.
  virtual QDateTime now() const = 0;
  // Monotonic milliseconds since an arbitrary start.
  virtual qint64 monotonicMs() const = 0;
  // Runs `callback` once on the calling thread's event loop after `delay`.
  virtual TimerHandle schedule(Millis delay, std::function<void()> callback) = 0;

  // Resumes the awaiting coroutine after `delay`.
  QCoro::Task<void> sleep(Millis delay);
};

Clock& systemClock();
Clock& appClock();

// Replaces appClock() for the lifetime of the object.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

// Time that moves only when told. Timers fire in due order inside advance(), each with
// now() set to its due time; timers they schedule within the window fire too.
class FakeClock : public Clock {
 public:
  explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
  QDateTime now() const override;
  qint64 monotonicMs() const override { return elapsed_; }
  TimerHandle schedule(Millis delay, std::function<void()> callback) override;

  void advance(Millis by);
  void setNow(const QDateTime& wallClock);  // moves the wall clock only (e.g. backwards)
  std::size_t pendingTimers() const { return timers_.size(); }

 private:
  QDateTime start_;
  qint64 wallOffset_ = 0;
  qint64 elapsed_ = 0;
  quint64 nextId_ = 0;
  std::map<std::pair<qint64, quint64>, std::function<void()>> timers_;
  Lifetime lifetime_;  // a handle cancelled after the clock is gone does nothing
};

}  // namespace veldra
