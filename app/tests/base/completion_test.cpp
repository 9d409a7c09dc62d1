/*
 * Settles one-shot results, a value resolved on demand and a broadcast channel, and checks who
 * hears of it and when. QCoro tasks start running when called, so an awaiter is already suspended
 * by the time the test settles what it waits for. Time comes from a FakeClock moved by advance(),
 * so most checks can follow directly on the call that resumes a waiter; runSync is used where a
 * task's own result or exception is wanted.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

#include "base/clock.h"
#include "base/completion.h"
#include "base/exceptions.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// Success sets only value and an AppException sets only failure, so both untouched means still
// waiting. Both are references and must outlive the returned task.
QCoro::Task<void> awaitInto(Completion<int> c, std::optional<int>& value, QString& failure) {
  try {
    value = co_await c.wait();
  } catch (const AppException& e) {
    failure = e.message();
  }
}

// Every awaiter gets the one outcome; later settlings change nothing.
TEST(Completion, ManyAwaitersShareTheFirstOutcome) {
  struct Case {
    const char* name;
    bool fails;
  };
  for (const Case& c : {Case{"value", false}, Case{"failure", true}}) {
    SCOPED_TRACE(c.name);
    Completion<int> done;
    std::optional<int> a, b;
    QString failureA, failureB;
    // Each call runs up to its co_await and suspends there, so two awaiters are waiting before the
    // outcome exists.
    auto first = awaitInto(done, a, failureA);
    auto second = awaitInto(done, b, failureB);
    EXPECT_FALSE(a || b);
    if (c.fails) {
      EXPECT_TRUE(done.fail(std::make_exception_ptr(AppException("gone"))));
    } else {
      EXPECT_TRUE(done.complete(7));
    }
    // Both kinds of late settling are tried after either outcome; had one got through, the
    // awaiters would show 8 or "late".
    EXPECT_FALSE(done.complete(8));
    EXPECT_FALSE(done.fail(std::make_exception_ptr(AppException("late"))));
    EXPECT_EQ(done.failed(), c.fails);
    const std::optional<int> expected = c.fails ? std::nullopt : std::optional<int>(7);
    const QString expectedFailure = c.fails ? QStringLiteral("gone") : QString();
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
    EXPECT_EQ(failureA, expectedFailure);
    EXPECT_EQ(failureB, expectedFailure);
    // An awaiter that comes after the outcome gets it at once.
    std::optional<int> late;
    QString lateFailure;
    auto third = awaitInto(done, late, lateFailure);
    EXPECT_EQ(late, expected);
    EXPECT_EQ(lateFailure, expectedFailure);
  }
}

TEST(Completion, TimedWaitEndsAtTheLimitOrAtTheOutcome) {
  FakeClock clock;
  Completion<QString> slow, quick;
  QStringList seen;
  // Named, because the captures of clock and seen are read from the lambda object after each
  // resume.
  auto waitOn = [&](Completion<QString> c, QString label) -> QCoro::Task<void> {
    const bool done = co_await c.waitFor(clock, Millis(100));
    seen << label + (done ? ":" + c.get() : QStringLiteral(":timeout"));
  };
  auto a = waitOn(slow, "slow");
  auto b = waitOn(quick, "quick");
  clock.advance(Millis(50));
  quick.complete("here");
  EXPECT_EQ(seen, QStringList({"quick:here"}));
  EXPECT_EQ(clock.pendingTimers(), 1u);  // the settled wait's timer is gone
  // 50 + 50 reaches the limit of 100 ms exactly, which is enough to end the slow wait.
  clock.advance(Millis(50));
  EXPECT_EQ(seen, QStringList({"quick:here", "slow:timeout"}));
  slow.complete("late");  // nobody is resumed twice
  EXPECT_EQ(seen.size(), 2);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(Completion, SharesARunningTaskAndHoldsReadyValues) {
  FakeClock clock;
  int started = 0;
  auto work = [&]() -> QCoro::Task<int> {
    ++started;
    co_await clock.sleep(Millis(10));
    co_return 5;
  };
  const auto shared = Completion<int>::from(work());
  // This lambda may be a temporary because it captures nothing: the completion is a parameter and
  // so lives in the coroutine frame. The shared 5 plus 1 gives the 6 expected below.
  auto first = [](Completion<int> c) -> QCoro::Task<int> { co_return co_await c.wait() + 1; }(shared);
  EXPECT_FALSE(shared.isDone());
  clock.advance(Millis(10));
  EXPECT_EQ(started, 1);
  EXPECT_EQ(test::runSync(std::move(first)), 6);
  EXPECT_EQ(shared.get(), 5);

  EXPECT_EQ(Completion<QString>::ready("x").get(), "x");
  EXPECT_TRUE(Completion<>::ready().isDone());
  auto failing = []() -> QCoro::Task<void> {
    throw MessageException("broken");
    // Never reached, but it makes the lambda a coroutine. Without it the throw would leave the
    // call itself instead of being stored in the task given to from().
    co_return;
  };
  const auto failed = Completion<>::from(failing());
  EXPECT_TRUE(failed.failed());
  EXPECT_THROW(failed.get(), MessageException);
  // Identity is compared, not state: a separate completion differs, a copy is the same one.
  EXPECT_FALSE(failed.sameAs(Completion<>::ready()));
  EXPECT_TRUE(failed.sameAs(Completion<>(failed)));
}

TEST(ResolveOnce, RetryForgetsAFailureButKeepsAValue) {
  int calls = 0;
  bool broken = true;
  ResolveOnce<int> value(
      [&]() -> QCoro::Task<int> {
        ++calls;
        if (broken) throw AppException("not yet");
        co_return calls;
      },
      ResolveOnce<int>::Failure::retry);
  // The first call raises calls to 1 and throws. The second runs the resolver again and gets 2;
  // the third is answered from the kept value, so calls stays at 2.
  EXPECT_THROW(test::runSync(value.value()), AppException);
  broken = false;
  EXPECT_EQ(test::runSync(value.value()), 2);
  EXPECT_EQ(test::runSync(value.value()), 2);
  EXPECT_EQ(calls, 2);
}

TEST(Broadcast, SubscriptionEndsDeliveryAndMayOutliveTheChannel) {
  auto channel = std::make_unique<Broadcast<int>>();
  QStringList seen;
  // Declared ahead of first, whose callback captures it by reference, and filled only after first
  // has subscribed.
  Subscription second;
  Subscription first = channel->subscribe([&](const int& v) {
    seen << QStringLiteral("first:%1").arg(v);
    second.reset();  // leaves before its turn in this very publish
  });
  second = channel->subscribe([&](const int& v) { seen << QStringLiteral("second:%1").arg(v); });
  channel->publish(1);
  EXPECT_EQ(seen, QStringList({"first:1"}));
  EXPECT_EQ(channel->listeners(), 1u);
  first.reset();
  EXPECT_EQ(channel->listeners(), 0u);

  bool ended = false;
  Subscription last = channel->subscribe([](const int&) {}, nullptr, [&] { ended = true; });
  channel->close();
  EXPECT_TRUE(ended);
  bool endedAtOnce = false;
  // Subscribing to a closed channel gives an inactive subscription, and the end callback runs
  // within the call.
  EXPECT_FALSE(channel->subscribe([](const int&) {}, nullptr, [&] { endedAtOnce = true; }).active());
  EXPECT_TRUE(endedAtOnce);
  channel.reset();
  last.reset();  // the channel is gone; nothing to touch
  EXPECT_FALSE(last.active());
}

}  // namespace
}  // namespace veldra
