/*
 * Provides two clocks behind one interface: one runs callbacks through single-shot Qt timers, the
 * other keeps them in a map until advance() moves its time. appClock() answers with the clock a
 * ScopedClock has installed, else the system clock, so callers reach either in the same way.
 * sleep() rests on schedule() alone and so works with both.
 */
#include "base/clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include "base/completion.h"

namespace veldra {

namespace {

class SystemClock final : public Clock {
 public:
  SystemClock() { started_.start(); }
  QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
  qint64 monotonicMs() const override { return started_.elapsed(); }
  TimerHandle schedule(Millis delay, std::function<void()> callback) override {
    // A cancel deletes the timer at once: posting its deletion would wake the loop once
    // more for every call that finished in time. Firing clears the cancel first, so the
    // timer is never deleted inside its own signal.
    auto cancel = std::make_shared<std::function<void()>>();
    auto* timer = new QTimer();
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, cancel, cb = std::move(callback)]() {
      *cancel = nullptr;
      timer->deleteLater();
      cb();
    });
    // A negative delay counts as zero, and even then the callback waits for the event loop instead
    // of running inside schedule().
    timer->start(static_cast<int>(std::max<qint64>(0, delay.count())));
    *cancel = [timer] { delete timer; };
    return TimerHandle(std::move(cancel));
  }

 private:
  QElapsedTimer started_;
};

Clock* g_current = nullptr;

}  // namespace

QCoro::Task<void> Clock::sleep(Millis delay) {
  Completion<> woken;
  schedule(delay, [woken]() mutable { woken.complete(); });
  co_await woken.wait();
}

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

Clock& appClock() { return g_current != nullptr ? *g_current : systemClock(); }

ScopedClock::ScopedClock(Clock& clock) : previous_(g_current) { g_current = &clock; }
// Putting back the previous clock lets scopes nest, provided they end in reverse order.
ScopedClock::~ScopedClock() { g_current = previous_; }

FakeClock::FakeClock(QDateTime start) : start_(std::move(start)) {}

QDateTime FakeClock::now() const { return start_.addMSecs(wallOffset_ + elapsed_); }

TimerHandle FakeClock::schedule(Millis delay, std::function<void()> callback) {
  // The id keeps timers with the same due time in the order they were scheduled.
  const auto key = std::make_pair(elapsed_ + std::max<qint64>(0, delay.count()), nextId_++);
  timers_.emplace(key, std::move(callback));
  return TimerHandle(std::make_shared<std::function<void()>>([this, key, alive = lifetime_.watch()]() {
    if (alive.alive()) timers_.erase(key);
  }));
}

void FakeClock::advance(Millis by) {
  const qint64 target = elapsed_ + by.count();
  // The first entry is looked up afresh each round because a callback may add or cancel timers.
  // With advance(100) from 0, a timer at 30 that schedules another 40 ms ahead has that one fire
  // at 70.
  while (!timers_.empty() && timers_.begin()->first.first <= target) {
    auto node = timers_.extract(timers_.begin());
    elapsed_ = node.key().first;
    node.mapped()();
  }
  elapsed_ = target;
}

void FakeClock::setNow(const QDateTime& wallClock) {
  // Elapsed time is taken out because now() adds it again: 5000 ms after the start, setting one
  // minute before the start stores -65000.
  wallOffset_ = start_.msecsTo(wallClock) - elapsed_;
}

}  // namespace veldra
