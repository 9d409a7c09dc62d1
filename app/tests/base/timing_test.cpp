/*
 * Drives the debouncer, throttler, retry, timeout and after-frame helpers without real waiting.
 * The fixture puts a fake clock in place, so timers fire only when a test advances it and every
 * delay can be checked to the millisecond. Jobs append their name to a shared list, which shows
 * both how often and in what order they ran. The last test needs no clock and uses no fixture.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <vector>

#include "base/clock.h"
#include "base/exceptions.h"
#include "base/timing.h"
#include "support/test_support.h"

namespace veldra {
namespace {

class Timing : public ::testing::Test {
 protected:
  FakeClock clock;
  // Must stay below clock: it takes clock at construction, and since members are destroyed in
  // reverse order it is gone before clock is.
  ScopedClock scoped{clock};
  QStringList ran;
  // The returned job copies the name but writes through this, so it must not run after the fixture
  // is destroyed.
  auto job(const QString& name) {
    return [this, name] { ran << name; };
  }
};

// Calls come at 0, 200 and 400 ms, and each restarts the default window of 600 ms. The third job
// is therefore due at 1000 ms, and at 999 ms nothing has run.
TEST_F(Timing, DebounceRunsOnlyTheLatestCallAfterItsWindow) {
  Debouncer d;
  d.call(FunctionTag::updateConfig, job("first"));
  clock.advance(Millis(200));
  d.call(FunctionTag::updateConfig, job("second"));
  clock.advance(Millis(200));
  d.call(FunctionTag::updateConfig, job("third"));
  clock.advance(Millis(599));
  EXPECT_TRUE(ran.isEmpty());
  clock.advance(Millis(1));  // 600 ms after the third call
  EXPECT_EQ(ran, QStringList({"third"}));
  EXPECT_FALSE(d.isPending(FunctionTag::updateConfig));
  // A first or second job that was still scheduled would show up during this extra time.
  clock.advance(Millis(5000));
  EXPECT_EQ(ran, QStringList({"third"}));
}

// A bare tag and the same tag with "A" or "B" are three separate keys, so none replaces another.
// Their windows of 50, 100 and 200 ms start together, which makes them run in the reverse of the
// call order.
TEST_F(Timing, DebounceCancelAndIndependentKeys) {
  Debouncer d;
  d.call(FunctionTag::savePreferences, job("save"));
  clock.advance(Millis(300));
  d.cancel(FunctionTag::savePreferences);
  d.call(TimingKey(FunctionTag::changeProxy, "A"), job("A"), Millis(200));
  d.call(TimingKey(FunctionTag::changeProxy, "B"), job("B"), Millis(100));
  d.call(FunctionTag::changeProxy, job("bare"), Millis(50));
  clock.advance(Millis(1000));
  EXPECT_EQ(ran, QStringList({"bare", "B", "A"}));
  // Neither the cancelled job nor the finished ones may leave a timer behind.
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// The job schedules its own key while it is running, so it runs at 600, 1200 and 1800 ms. The
// third run schedules nothing.
TEST_F(Timing, DebounceCanBeCalledAgainFromItsOwnJob) {
  Debouncer d;
  int runs = 0;
  // The lambda names itself through the reference capture, so it needs a declared std::function
  // type, and this variable must outlive every scheduled run.
  std::function<void()> again = [&] {
    if (++runs < 3) d.call(FunctionTag::suspend, again);
  };
  d.call(FunctionTag::suspend, again);
  clock.advance(Millis(1800));
  EXPECT_EQ(runs, 3);
}

// The last argument selects the leading mode. The return value tells whether the call met an open
// window: false at 0 ms, true at 2999 ms, and false again at 3000 ms, when a new window opens.
TEST_F(Timing, ThrottleLeadingRunsAtOnceAndDropsCallsInTheWindow) {
  Throttler t;
  EXPECT_FALSE(t.call(FunctionTag::coreErrorNotifier, job("one"), Millis(3000), true));
  EXPECT_EQ(ran, QStringList({"one"}));
  clock.advance(Millis(2999));
  EXPECT_TRUE(t.call(FunctionTag::coreErrorNotifier, job("dropped"), Millis(3000), true));
  clock.advance(Millis(1));
  EXPECT_FALSE(t.call(FunctionTag::coreErrorNotifier, job("two"), Millis(3000), true));
  EXPECT_EQ(ran, QStringList({"one", "two"}));
}

// Without the leading flag the job waits for the end of the window. Unlike in the debouncer, a
// later call neither replaces it nor moves the end: "first" runs at 300 ms and "second" never
// does.
TEST_F(Timing, ThrottleTrailingRunsTheFirstCallOfTheWindowAtItsEnd) {
  Throttler t;
  EXPECT_FALSE(t.call(FunctionTag::requests, job("first"), Millis(300)));
  EXPECT_TRUE(t.call(FunctionTag::requests, job("second"), Millis(300)));
  EXPECT_FALSE(t.call(FunctionTag::dnsQueries, job("dns"), Millis(100)));
  clock.advance(Millis(299));
  EXPECT_EQ(ran, QStringList({"dns"}));
  EXPECT_TRUE(t.isThrottled(FunctionTag::requests));
  clock.advance(Millis(1));
  EXPECT_EQ(ran, QStringList({"dns", "first"}));
  EXPECT_FALSE(t.isThrottled(FunctionTag::requests));
}

TEST_F(Timing, SuspendedCoroutineJobsKeepTheirCapturesUntilTheyEnd) {
  Debouncer d;
  Throttler t;
  // Weak pointers watch the captured strings without keeping them alive.
  std::vector<std::weak_ptr<QString>> captures;
  auto asyncJob = [&](const QString& name) {
    auto held = std::make_shared<QString>(name);
    captures.push_back(held);
    // The coroutine's frame does not contain the lambda's captures; they live in the lambda
    // object. Whoever runs the job must keep that object until the coroutine ends, or held is gone
    // when the sleep returns.
    return [this, held]() -> QCoro::Task<void> {
      co_await appClock().sleep(Millis(50));
      ran << *held;
    };
  };
  d.call(FunctionTag::updateGroups, asyncJob("debounced"), Millis(100));
  t.call(FunctionTag::dnsQueries, asyncJob("trailing"), Millis(100));
  clock.advance(Millis(100));
  // Starts at 100 ms, just as the two scheduled jobs do, so all three sleeps end at 150 ms.
  t.call(FunctionTag::requests, asyncJob("leading"), Millis(100), true);
  // Every job has started and waits on its sleep; the scheduled jobs themselves are gone.
  EXPECT_EQ(ran, QStringList());
  for (const auto& capture : captures) EXPECT_FALSE(capture.expired());
  clock.advance(Millis(50));
  EXPECT_EQ(ran, QStringList({"debounced", "trailing", "leading"}));
  // Once the jobs have ended, nothing may hold on to their captures.
  for (const auto& capture : captures) EXPECT_TRUE(capture.expired());
}

// Covers a plain throw, a throw after a suspension and a throw from a leading job. The log order
// follows the time of failure: 0 ms, 600 ms, then 610 ms for the job that sleeps 10 ms first.
TEST_F(Timing, FailingJobsAreLoggedNotThrown) {
  test::LogCapture capture;
  Debouncer d;
  Throttler t;
  d.call(FunctionTag::updateGroups, [] { throw MessageException("boom"); });
  d.call(TimingKey(FunctionTag::changeProxy, "G"), []() -> QCoro::Task<void> {
    co_await appClock().sleep(Millis(10));
    throw MessageException("late");
  });
  t.call(FunctionTag::dialerLoopNotifier, [] { throw std::runtime_error("fast"); }, Millis(3000), true);
  clock.advance(Millis(600));
  clock.advance(Millis(10));
  const QStringList warnings = capture.lines(LogLevel::warning);
  EXPECT_EQ(warnings, QStringList({
                          "[APP] Scheduled task FunctionTag.dialerLoopNotifier failed: fast",
                          "[APP] Scheduled task FunctionTag.updateGroups failed: boom",
                          "[APP] Scheduled task (FunctionTag.changeProxy, G) failed: late",
                      }));
}

TEST_F(Timing, RetryRunsAtMostThreeTimes200MsApart) {
  QList<qint64> at;
  auto attempt = [&]() -> QCoro::Task<int> {
    at << clock.monotonicMs();
    // Returns the number of the attempt, so the result also shows which attempt it came from.
    co_return static_cast<int>(at.size());
  };
  std::optional<int> result;
  // True asks for another attempt. As this never gives in, only the limit ends the loop, and the
  // third value is returned as it is.
  auto always = [](const int&) { return true; };
  auto run = [&]() -> QCoro::Task<void> {
    result = co_await retry<int>(attempt, always);
  };
  auto task = run();
  clock.advance(Millis(1000));
  EXPECT_EQ(at, QList<qint64>({0, 200, 400}));
  EXPECT_EQ(result, 3);

  at.clear();
  result.reset();
  auto stopsEarly = [&]() -> QCoro::Task<void> {
    // The value 1 is retried and 2 is accepted, so there are two attempts although three are
    // allowed.
    auto belowTwo = [](const int& n) { return n < 2; };
    result = co_await retry<int>(attempt, belowTwo);
  };
  auto task2 = stopsEarly();
  clock.advance(Millis(1000));
  EXPECT_EQ(at.size(), 2);
  EXPECT_EQ(result, 2);

  // The unreachable co_return makes this lambda a coroutine, so the exception travels inside the
  // task and is not thrown by the call itself.
  auto failing = []() -> QCoro::Task<int> { throw MessageException("no groups"); co_return 0; };
  EXPECT_THROW(test::runSync(retry<int>(failing, [](const int&) { return true; })), MessageException);
}

TEST_F(Timing, WithTimeoutGivesTheResultOrTheFallback) {
  auto slow = [&](int ms, int value) -> QCoro::Task<int> {
    co_await clock.sleep(Millis(ms));
    co_return value;
  };
  std::optional<int> fast, late, defaultWindow;
  std::exception_ptr failure;
  // Stores either the value or the exception. It captures nothing, and the task moves into the
  // coroutine's frame, but out and err are references that must outlive the wait.
  auto wait = [](QCoro::Task<int> t, std::optional<int>& out, std::exception_ptr& err) -> QCoro::Task<void> {
    try {
      out = co_await std::move(t);
    } catch (...) {
      err = std::current_exception();
    }
  };
  auto a = wait(withTimeout(slow(50, 1), [] { return -1; }, Millis(100)), fast, failure);
  auto b = wait(withTimeout(slow(500, 2), [] { return -2; }, Millis(100)), late, failure);
  // Needs 179999 ms and passes no window, so it yields 3 only if the default window is longer than
  // that.
  auto c = wait(withTimeout(slow(179999, 3), [] { return -3; }), defaultWindow, failure);
  clock.advance(Millis(100));
  EXPECT_EQ(fast, 1);
  EXPECT_EQ(late, -2);
  clock.advance(Millis(1000));
  EXPECT_EQ(late, -2);  // the late result is dropped
  clock.advance(Millis(180000));
  EXPECT_EQ(defaultWindow, 3);
  EXPECT_FALSE(failure);

  std::optional<int> unused;
  // An exception from the fallback must reach the awaiting caller like any other failure.
  auto d = wait(withTimeout(slow(500, 4), []() -> int { throw MessageException("fallback failed"); }, Millis(10)),
                unused, failure);
  clock.advance(Millis(10));
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), MessageException);
  // Lets the 500 ms sleep run out while the locals it refers to still exist.
  clock.advance(Millis(1000));
}

TEST_F(Timing, RunAfterFrameRunsFromTheEventLoop) {
  // Hides the fixture's list of the same name.
  bool ran = false;
  runAfterFrame([&] { ran = true; });
  // The job must not run inside the call. It needs a turn of Qt's event loop, and the fake clock
  // plays no part.
  EXPECT_FALSE(ran);
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
}

TEST(FunctionTagText, NamesAndKeys) {
  EXPECT_EQ(toString(FunctionTag::applyProfile), "FunctionTag.applyProfile");
  EXPECT_EQ(TimingKey(FunctionTag::changeProxy, "G").toString(), "(FunctionTag.changeProxy, G)");
  // Adding or removing a tag makes this fail until the count is adjusted.
  EXPECT_EQ(enumWireNames<FunctionTag>().size(), 14);
  // Each accessor returns one shared instance, so calls from different places that use the same
  // key meet in the same window.
  EXPECT_EQ(&debouncer(), &debouncer());
  EXPECT_EQ(&throttler(), &throttler());
}

}  // namespace
}  // namespace veldra
