// The polling behaviour of live screens: only while the page is active and the application
// resumed, never overlapping, stale results dropped, failures logged and survived.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "base/completion.h"
#include "components/active_polling.h"
#include "components/page_activity.h"
#include "orvia_ui/frame/keep_scope.h"
#include "support/test_support.h"

using namespace veldra;

namespace {

// Three rounds rather than one, because work handled in one round may post more work for the next.
// Only queued events run here; the fake clock does not move.
void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A host page whose polls wait on a gate the test opens.
struct PollFixture {
  // Member order matters. The scoped clock refers to the clock above it, and the polling comes
  // last so that it is destroyed first, while the host, lifecycle and clock it was given still
  // exist.
  FakeClock clock;
  ScopedClock scoped{clock};
  ManualLifecycle lifecycle;
  QWidget root;
  QWidget* page = new QWidget(&root);
  QWidget* host = new QWidget(page);
  int started = 0;
  int applied = 0;
  int running = 0;
  int maxRunning = 0;
  // Null lets a cycle run straight through without suspending; a test that wants a cycle to hang
  // sets it before start.
  std::shared_ptr<Completion<>> gate;
  bool failNext = false;
  std::unique_ptr<ActivePolling> polling;

  PollFixture() {
    // Both conditions for polling hold from the beginning, so a test has to switch off only the
    // one it is about.
    lifecycle.set(true);
    PageActivityScope::provide(page, true);
  }
  void start(bool immediately = true) {
    polling = std::make_unique<ActivePolling>(
        host, ActivePolling::Config{.hostName = QStringLiteral("TestFeed"),
                                    .interval = Millis(1000),
                                    .pollImmediately = immediately,
                                    .poll = [this](ActivePolling::IsCurrent isCurrent) { return cycle(std::move(isCurrent)); },
                                    .lifecycle = &lifecycle,
                                    .clock = &clock});
    settle();
  }
  QCoro::Task<void> cycle(ActivePolling::IsCurrent isCurrent) {
    ++started;
    ++running;
    maxRunning = std::max(maxRunning, running);
    // The local copy keeps the completion alive while the cycle is suspended, even after a test
    // resets the gate field.
    auto wait = gate;
    if (wait) co_await wait->wait();
    // Counted down before the throw below, so a failed cycle does not stay in the running count
    // and falsify maxRunning.
    --running;
    if (failNext) {
      // Cleared before throwing, so exactly one cycle fails and the next one succeeds.
      failNext = false;
      throw std::runtime_error("feed down");
    }
    // Asked after the wait, not before: the page may have been hidden while the cycle was
    // suspended.
    if (isCurrent()) ++applied;
  }
};

}  // namespace

TEST(ActivePolling, PollsOnlyWhileThePageIsActiveAndTheApplicationResumed) {
  PollFixture f;
  f.start();
  EXPECT_EQ(f.started, 1) << "a start polls at once";
  f.clock.advance(Millis(1000));
  EXPECT_EQ(f.started, 2);

  PageActivityScope::provide(f.page, false);
  f.clock.advance(Millis(5000));
  EXPECT_EQ(f.started, 2) << "a hidden page never polls";
  PageActivityScope::provide(f.page, true);
  // Read without settling, so the poll has to begin within the provide call itself.
  EXPECT_EQ(f.started, 3) << "showing it again polls at once";

  f.lifecycle.set(false);
  f.clock.advance(Millis(5000));
  EXPECT_EQ(f.started, 3) << "nor does a background application";
  f.lifecycle.set(true);
  EXPECT_EQ(f.started, 4);

  // Page activity and lifecycle are both still on here, so the ticker mode alone has to stop the
  // polling.
  orvia::Scope<orvia::TickerMode>::provide(f.page, orvia::TickerMode{false});
  f.clock.advance(Millis(3000));
  EXPECT_EQ(f.started, 4) << "tickers off (an offstage route) count as inactive";
}

TEST(ActivePolling, CyclesNeverOverlapAndAStaleResultIsDropped) {
  PollFixture f;
  f.gate = std::make_shared<Completion<>>();
  f.start();
  ASSERT_EQ(f.started, 1);
  // Ten intervals pass while the first cycle hangs at the gate; none of them may start a second
  // cycle.
  f.clock.advance(Millis(10000));
  EXPECT_EQ(f.started, 1) << "the next cycle waits for the previous one to end";

  // The page is switched away while the cycle waits: its result is dropped, nothing follows.
  PageActivityScope::provide(f.page, false);
  // The handle keeps the first gate so it can still be opened, while the emptied field lets the
  // later cycle run without waiting.
  auto first = f.gate;
  f.gate.reset();
  first->complete();
  settle();
  EXPECT_EQ(f.applied, 0);
  f.clock.advance(Millis(5000));
  EXPECT_EQ(f.started, 1);

  PageActivityScope::provide(f.page, true);
  settle();
  EXPECT_EQ(f.started, 2);
  // Two cycles started but one result was applied: the first ended while the page was hidden.
  EXPECT_EQ(f.applied, 1);
  EXPECT_EQ(f.maxRunning, 1);
}

TEST(ActivePolling, AFailedCycleIsLoggedAndPollingGoesOn) {
  test::LogCapture log;
  PollFixture f;
  f.failNext = true;
  f.start();
  EXPECT_TRUE(log.contains(QStringLiteral("TestFeed poll error: ")));
  // 999 ms is one short of the 1000 ms interval, so a retry that came early would show here.
  f.clock.advance(Millis(999));
  EXPECT_EQ(f.started, 1);
  f.clock.advance(Millis(1));
  EXPECT_EQ(f.started, 2) << "the next cycle comes one interval later";
}

TEST(ActivePolling, StartTwiceIsOneRunAndDisposalWhileWaitingSchedulesNothing) {
  PollFixture f;
  f.gate = std::make_shared<Completion<>>();
  f.start();
  const quint64 generation = f.polling->generation();
  f.polling->startPolling();
  EXPECT_EQ(f.polling->generation(), generation);
  EXPECT_EQ(f.started, 1);

  // The cycle is still suspended when its owner goes. Opening the gate afterwards must neither
  // apply a result nor leave a timer in the clock.
  f.polling.reset();
  f.gate->complete();
  settle();
  EXPECT_EQ(f.applied, 0);
  EXPECT_EQ(f.clock.pendingTimers(), 0u);
}

TEST(ActivePolling, AHostMadeInTheBackgroundWaitsForTheForeground) {
  PollFixture f;
  f.lifecycle.set(false);
  f.start();
  f.clock.advance(Millis(3000));
  EXPECT_EQ(f.started, 0);
  f.lifecycle.set(true);
  EXPECT_EQ(f.started, 1);
}

TEST(TickBuilder, TicksEachIntervalAndAtOnceOnReturningToTheForeground) {
  FakeClock clock;
  ScopedClock scoped(clock);
  ManualLifecycle lifecycle;
  lifecycle.set(true);
  QWidget host;
  int seen = 0;
  TickBuilder ticks(&host, TickBuilder::Config{.interval = Millis(60000), .onTick = [&](int t) { seen = t; },
                                               .lifecycle = &lifecycle, .clock = &clock});
  settle();
  EXPECT_EQ(ticks.tick(), 0) << "no tick on start";
  clock.advance(Millis(60000));
  EXPECT_EQ(ticks.tick(), 1);
  lifecycle.set(false);
  clock.advance(Millis(180000));
  EXPECT_EQ(ticks.tick(), 1);
  lifecycle.set(true);
  // The 180000 ms in the background span three intervals, but they are not made up for: the return
  // adds one tick, from 1 to 2.
  EXPECT_EQ(ticks.tick(), 2) << "fresh at once after a return";
  EXPECT_EQ(seen, 2);
}

TEST(LastUpdateTimeText, ShowsJustNowAndRefreshesEveryMinuteOrNothingWithoutATime) {
  FakeClock clock;
  ScopedClock scoped(clock);
  ManualLifecycle lifecycle;
  lifecycle.set(true);
  LastUpdateTimeText none(LastUpdateTimeText::Config{.lifecycle = &lifecycle, .clock = &clock});
  EXPECT_TRUE(none.text().isEmpty());
  EXPECT_EQ(none.ticker(), nullptr);

  // The time lies 10 s back; after the 60 s advance it is 70 s old, which reads as one minute.
  LastUpdateTimeText text(LastUpdateTimeText::Config{.time = clock.now().addSecs(-10), .lifecycle = &lifecycle, .clock = &clock});
  settle();
  EXPECT_EQ(text.text(), QStringLiteral("Just now"));
  clock.advance(Millis(60000));
  EXPECT_EQ(text.text(), QStringLiteral("1 minute ago"));
}
