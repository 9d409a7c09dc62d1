// The route tracker: when it holds the core's route watch, how snapshots move its epochs,
// and the retry schedule of a failing watch on fake time.
#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/completion.h"
#include "route_test_support.h"
#include "state/providers/settings.h"

using namespace veldra;
using namespace veldra::state;
using veldra::routetest::CountingHandler;

namespace {

// Answers "route.watch" with a fixed snapshot, or fails while `failing`.
struct ScriptedRouteCore {
  bool failing = false;
  qint64 version = 7;
  CountingHandler handler{[this](CoreMethod m, std::optional<Json>, std::optional<Millis>) -> QCoro::Task<Json> {
    if (m == CoreMethod::routeWatch && failing) throw CoreMethodException("boom", "route watch refused");
    co_return Json{{"core-epoch", 42}, {"route-version", version}};
  }};
  CoreController controller{handler, CoreController::Parts{}};
  FakeClock clock;
  ScopedClock scoped{clock};
  Container c{routetest::routeOverrides(controller)};

  RouteTracker& tracker() { return c.notifier(routeTrackerProvider); }
  RouteState route() { return c.read(routeTrackerProvider); }
  std::vector<bool> watchArgs() {
    std::vector<bool> out;
    for (const Json& a : handler.argumentsSeen[CoreMethod::routeWatch]) out.push_back(a["watch"].get<bool>());
    return out;
  }
};

TEST(RouteTracker, FirstSnapshotMovesTheHostEpochOnceAndALostCoreClearsSync) {
  ScriptedRouteCore s;
  routetest::makeReady(s.c);
  s.tracker().attach();
  routetest::settleLoop(20);
  EXPECT_EQ(s.route(), (RouteState{42, 7, 1, false, true, true, 0}));
  s.tracker().applySnapshot(RouteSnapshot{42, 8});
  EXPECT_EQ(s.route().hostEpoch, 1) << "a second snapshot leaves the host epoch";
  EXPECT_EQ(s.route().routeVersion, 8);

  s.c.notifier(coreStatusProvider).setState(CoreStatus::disconnected);
  EXPECT_FALSE(s.route().synced);
  EXPECT_FALSE(s.route().live);
  s.c.notifier(coreStatusProvider).setState(CoreStatus::connected);
  routetest::settleLoop(20);
  EXPECT_EQ(s.route().hostEpoch, 2) << "the first snapshot after a gap moves it again";
  EXPECT_TRUE(s.route().live);
}

TEST(RouteTracker, HiddenWindowReleasesTheWatchAndKeepsSync) {
  ScriptedRouteCore s;
  routetest::makeReady(s.c);
  s.tracker().attach();
  routetest::settleLoop(20);
  s.c.notifier(appVisibleProvider).setState(false);
  routetest::settleLoop(20);
  EXPECT_EQ(s.watchArgs(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(s.route().live);
  EXPECT_TRUE(s.route().synced);
  s.c.notifier(appVisibleProvider).setState(true);
  routetest::settleLoop(20);
  EXPECT_EQ(s.watchArgs(), (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(s.route().live);
  EXPECT_EQ(s.route().hostEpoch, 1);
}

TEST(RouteTracker, WatchersCountAndMissingConditionsDelayTheCall) {
  ScriptedRouteCore s;
  s.tracker().attach();
  routetest::settleLoop(20);
  EXPECT_EQ(s.handler.count(CoreMethod::routeWatch), 0) << "not initialised, core not connected";
  s.c.notifier(initProvider).setState(true);
  EXPECT_EQ(s.handler.count(CoreMethod::routeWatch), 0);
  s.c.notifier(coreStatusProvider).setState(CoreStatus::connected);
  routetest::settleLoop(20);
  EXPECT_EQ(s.watchArgs(), (std::vector<bool>{true}));
  s.tracker().attach();
  s.tracker().detach();
  routetest::settleLoop(20);
  EXPECT_EQ(s.watchArgs(), (std::vector<bool>{true})) << "one watcher is left";
  s.tracker().detach();
  routetest::settleLoop(20);
  EXPECT_EQ(s.watchArgs(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(s.route().live);
  s.tracker().detach();
  routetest::settleLoop(20);
  EXPECT_EQ(s.tracker().watcherCount(), 0);
  EXPECT_EQ(s.watchArgs().size(), 2u) << "a detach at zero does nothing";
}

TEST(RouteTracker, FailingWatchIsRetriedOnTheScheduleAndSuccessResetsIt) {
  ScriptedRouteCore s;
  s.failing = true;
  routetest::makeReady(s.c);
  s.tracker().attach();
  routetest::settleLoop(10);
  ASSERT_EQ(s.handler.count(CoreMethod::routeWatch), 1);
  const qint64 waits[] = {1000, 2000, 5000, 10000, 30000, 30000};
  for (qint64 wait : waits) {
    const int before = s.handler.count(CoreMethod::routeWatch);
    s.clock.advance(Millis(wait - 1));
    routetest::settleLoop(5);
    EXPECT_EQ(s.handler.count(CoreMethod::routeWatch), before) << wait;
    s.clock.advance(Millis(1));
    routetest::settleLoop(10);
    EXPECT_EQ(s.handler.count(CoreMethod::routeWatch), before + 1) << wait;
  }
  s.failing = false;
  s.clock.advance(Millis(30000));
  routetest::settleLoop(10);
  EXPECT_TRUE(s.route().live);
  // After a success the next failure waits 1 s again.
  s.failing = true;
  s.tracker().subscribe();
  routetest::settleLoop(10);
  const int before = s.handler.count(CoreMethod::routeWatch);
  s.clock.advance(Millis(1000));
  routetest::settleLoop(10);
  EXPECT_EQ(s.handler.count(CoreMethod::routeWatch), before + 1);
}

TEST(RouteTracker, ProxiedFollowsRunningAndSuspensionOnce) {
  ScriptedRouteCore s;
  s.c.read(routeTrackerProvider);
  s.c.notifier(runTimeProvider).setState(qint64(5));
  routetest::settleLoop(10);
  EXPECT_TRUE(s.route().proxied);
  s.c.notifier(currentSSIDProvider).setState(QStringLiteral("home"));
  s.c.notifier(excludeSSIDsProvider).setState(QStringList{"home"});
  routetest::settleLoop(10);
  EXPECT_FALSE(s.route().proxied) << "suspended on an excluded network";
}

}  // namespace

namespace {

// Holds every "route.watch" answer until the test lets it go.
struct HeldRouteCore {
  std::optional<Completion<>> release;
  CountingHandler handler{[this](CoreMethod, std::optional<Json>, std::optional<Millis>) -> QCoro::Task<Json> {
    if (release) {
      Completion<> wait = *release;
      co_await wait.wait();
    }
    co_return Json{{"core-epoch", 3}, {"route-version", 9}};
  }};
  CoreController controller{handler, CoreController::Parts{}};
  FakeClock clock;
  ScopedClock scoped{clock};
  Container c{routetest::routeOverrides(controller)};
  RouteTracker& tracker() { return c.notifier(routeTrackerProvider); }
};

TEST(RouteTracker, SubscriptionDuringOneInFlightRunsOnceMoreAfterIt) {
  HeldRouteCore s;
  routetest::makeReady(s.c);
  s.release = Completion<>();
  s.tracker().attach();
  s.tracker().subscribe();
  s.tracker().subscribe();
  routetest::settleLoop(20);
  EXPECT_EQ(s.handler.count(CoreMethod::routeWatch), 1) << "one at a time";
  Completion<> first = *s.release;
  s.release.reset();
  first.complete();
  routetest::settleLoop(30);
  EXPECT_EQ(s.handler.count(CoreMethod::routeWatch), 2) << "exactly one follow-up";
  EXPECT_TRUE(s.c.read(routeTrackerProvider).live);
}

TEST(RouteTracker, AnswerArrivingAfterTheCoreWentAwayIsIgnored) {
  HeldRouteCore s;
  routetest::makeReady(s.c);
  s.release = Completion<>();
  s.tracker().attach();
  routetest::settleLoop(20);
  s.c.notifier(coreStatusProvider).setState(CoreStatus::disconnected);
  s.release->complete();
  routetest::settleLoop(30);
  EXPECT_EQ(s.c.read(routeTrackerProvider), (RouteState{})) << "no snapshot applied";
  EXPECT_EQ(s.clock.pendingTimers(), 0u) << "and no retry armed";
}

}  // namespace
