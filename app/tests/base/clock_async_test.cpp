#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "base/async.h"
#include "base/clock.h"
#include "base/exceptions.h"
#include "base/common_print.h"
#include "support/test_support.h"

namespace veldra {
namespace {

TEST(FakeClock, FiresTimersInDueOrderAndHonoursCancel) {
  FakeClock clock;
  QStringList fired;
  clock.schedule(Millis(300), [&] { fired << "b"; });
  auto handle = clock.schedule(Millis(200), [&] { fired << "cancelled"; });
  clock.schedule(Millis(100), [&] {
    fired << "a";
    clock.schedule(Millis(50), [&] { fired << "nested"; });
  });
  handle.cancel();
  clock.advance(Millis(299));
  EXPECT_EQ(fired, QStringList({"a", "nested"}));
  clock.advance(Millis(1));
  EXPECT_EQ(fired, QStringList({"a", "nested", "b"}));
  EXPECT_EQ(clock.monotonicMs(), 300);
}

TEST(FakeClock, SleepResumesOnlyWhenTimeAdvances) {
  FakeClock clock;
  bool done = false;
  // A named lambda: a coroutine lambda's captures live in the lambda object, not the frame.
  auto body = [&]() -> QCoro::Task<void> {
    co_await clock.sleep(Millis(200));
    done = true;
  };
  auto task = body();
  clock.advance(Millis(199));
  EXPECT_FALSE(done);
  clock.advance(Millis(1));
  EXPECT_TRUE(done);
}

// A cancelled timer is deleted at once, not through a posted deletion that would wake the
// loop again; it never fires, and a timer cancelled from its own callback fires once. The
// cancelled one has an interval no other timer of the suite uses, which finds its deletion.
TEST(SystemClock, CancelDeletesTheTimerAtOnceAndFiringIsSafeToCancel) {
  constexpr int kCancelledMs = 7919;
  struct DeferredDeletes : QObject {
    int cancelled = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::DeferredDelete) {
        if (auto* t = qobject_cast<QTimer*>(o); t && t->interval() == kCancelledMs) ++cancelled;
      }
      return false;
    }
  } deletes;
  QCoreApplication::instance()->installEventFilter(&deletes);
  int cancelledFired = 0;
  auto cancelled = systemClock().schedule(Millis(kCancelledMs), [&] { ++cancelledFired; });
  cancelled.cancel();
  cancelled.cancel();
  int fired = 0;
  TimerHandle self;
  self = systemClock().schedule(Millis(1), [&] {
    ++fired;
    self.cancel();
  });
  test::spinUntil([&] { return fired > 0; }, 1000);
  test::spinUntil([] { return false; }, 60);
  // Posted deletions wait for a loop level below the poster's: hand them over here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::instance()->removeEventFilter(&deletes);
  EXPECT_EQ(cancelledFired, 0);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(deletes.cancelled, 0);
}

TEST(RunInWorker, ReturnsValueFromAnotherThreadAndKeepsExceptionType) {
  auto* uiThread = QThread::currentThread();
  const int value = test::runSync(runInWorker([uiThread] { return QThread::currentThread() == uiThread ? 0 : 42; }));
  EXPECT_EQ(value, 42);
  EXPECT_THROW(test::runSync(runInWorker([]() -> int { throw MessageException("bad"); })), MessageException);
}

#if defined(Q_OS_LINUX)
// Background jobs run lowered, ordinary workers do not (the pools are apart: a lowered
// thread cannot be raised again); values and typed failures come back as from runInWorker.
TEST(RunInBackground, RunsLoweredWithoutLoweringTheOrdinaryWorkers) {
  auto nice = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); };
  const int base = nice();
  const int background = test::runSync(runInBackground(nice));
  EXPECT_GE(background, 10);
  EXPECT_GT(background, std::min(base, 9));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(test::runSync(runInWorker(nice)), base);
  EXPECT_EQ(test::runSync(runInBackground([] { return 7; })), 7);
  EXPECT_THROW(test::runSync(runInBackground([]() -> int { throw MessageException("bad"); })), MessageException);
}
#endif

TEST(SerialQueue, RunsJobsOneAfterAnotherEvenWhenOneFails) {
  SerialQueue queue;
  QStringList order;
  auto job = [&](QString name, bool fail) {
    return [&order, name, fail]() -> QCoro::Task<int> {
      order << name + ">";
      co_await systemClock().sleep(Millis(5));
      order << "<" + name;
      if (fail) throw MessageException("fail");
      co_return 1;
    };
  };
  auto all = [&]() -> QCoro::Task<void> {
    auto a = queue.run<int>(job("a", true));
    auto b = queue.run<int>(job("b", false));
    try {
      co_await std::move(a);
    } catch (const MessageException&) {
    }
    co_await std::move(b);
  };
  test::runSync(all());
  EXPECT_EQ(order, QStringList({"a>", "<a", "b>", "<b"}));
  EXPECT_FALSE(queue.busy());
}

TEST(Logger, PrefixesLinesAndKeepsWorkerLinesOutOfTheList) {
  test::LogCapture capture;
  QStringList listed;
  commonPrint().attach([&](LogLevel, const QString& line) { listed << line; });
  logWarning("hello");
  test::runSync(runInWorker([] { logInfo("from worker"); }));
  commonPrint().attach(nullptr);
  EXPECT_TRUE(capture.lines(LogLevel::warning).contains("[APP] hello"));
  EXPECT_TRUE(capture.contains("[APP] from worker"));
  EXPECT_EQ(listed, QStringList({"[APP] hello"}));
  EXPECT_EQ(compactError(std::make_exception_ptr(QString("plain"))), QString("plain"));
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

// A holder that outlives the fake clock (a process-wide state, say) still cancels its timer.
TEST(FakeClockTimers, CancellingAfterTheClockIsGoneDoesNothing) {
  TimerHandle late;
  int fired = 0;
  {
    FakeClock clock;
    late = clock.schedule(Millis(10), [&] { ++fired; });
    TimerHandle early = clock.schedule(Millis(5), [&] { ++fired; });
    early.cancel();
    clock.advance(Millis(20));
  }
  late.cancel();
  EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace veldra
