// Routed probes against the development core: service checks go to local HTTP servers (the
// core's service addresses point there), so probe traffic is counted where it lands.
#include <gtest/gtest.h>

#include <atomic>

#include "base/clock.h"
#include "net/net_test_support.h"
#include "route_test_support.h"
#include "state/providers/routed_probes.h"
#include "state/providers/settings.h"

using namespace veldra;
using namespace veldra::state;
using test::spinUntil;

namespace {

const QByteArray kRouteConfig =
    "proxies:\n  - {name: p1, type: ss, server: 127.0.0.1, port: 1}\n"
    "proxy-groups:\n  - {name: Pick, type: select, proxies: [REJECT, p1]}\n";

struct ProbeFixture {
  std::atomic<int> googleHits{0};
  std::atomic<int> netflixHits{0};
  test::LocalServer http;
  FakeClock clock;
  ScopedClock scoped{clock};
  std::unique_ptr<routetest::DevCoreRig> rig;
  std::unique_ptr<Container> c;
  std::vector<RoutedProbeState<ServiceTarget, ServiceCheck>> seen;
  Subscription seeing;

  explicit ProbeFixture(bool visible = true) {
    http.on().Get("/google", [this](const httplib::Request&, httplib::Response& res) {
      ++googleHits;
      res.status = 204;
    });
    http.on().Get("/netflix", [this](const httplib::Request&, httplib::Response& res) {
      ++netflixHits;
      res.status = 204;
    });
    http.start();
    rig = std::make_unique<routetest::DevCoreRig>(
        QStringList{"--service-url=google=" + http.url("/google"), "--service-url=netflix=" + http.url("/netflix")},
        kRouteConfig);
    c = std::make_unique<Container>(routetest::routeOverrides(rig->controller));
    c->notifier(appVisibleProvider).setState(visible);
    rig->events.onRoute = [this](const RouteSnapshot& s) { c->notifier(routeTrackerProvider).applySnapshot(s); };
    routetest::makeReady(*c);
    seeing = c->listen(serviceStatusProvider, [this](const auto&, const auto& next) { seen.push_back(next); }, true);
  }
  ~ProbeFixture() {
    seeing.reset();
    rig->events.onRoute = nullptr;
    c.reset();
    rig.reset();
  }
  ServiceStatus& probes() { return c->notifier(serviceStatusProvider); }
  ProbeEntry<ServiceCheck> google() { return c->read(serviceStatusProvider).entryOf(ServiceTarget::google); }
  RouteState route() { return c->read(routeTrackerProvider); }
  void waitFresh() {
    ASSERT_TRUE(spinUntil([&] { return google().phase == ProbePhase::fresh; })) << int(google().phase);
  }
};

TEST(RoutedProbes, HiddenWindowAndUnwatchedKeysCauseNoProbeTraffic) {
  ProbeFixture f(false);
  f.probes().watch(ServiceTarget::google);
  routetest::settleLoop(300);
  EXPECT_EQ(f.googleHits, 0) << "hidden: nothing is probed";
  EXPECT_EQ(f.rig->handler.count(CoreMethod::routeWatch), 0) << "nor is the route watched";

  f.c->notifier(appVisibleProvider).setState(true);
  f.waitFresh();
  EXPECT_EQ(f.googleHits, 1);
  EXPECT_EQ(f.google().value->status, ServiceProbeStatus::available);
  f.probes().watch(ServiceTarget::google);
  routetest::settleLoop(100);
  EXPECT_EQ(f.googleHits, 1) << "a second watcher launches nothing";
  EXPECT_EQ(f.netflixHits, 0) << "an unwatched key is never probed";

  // Hidden again: a forced refresh waits for the window.
  f.c->notifier(appVisibleProvider).setState(false);
  f.clock.advance(Millis(6000));
  f.probes().refresh({ServiceTarget::google});
  routetest::settleLoop(200);
  EXPECT_EQ(f.googleHits, 1);
  f.c->notifier(appVisibleProvider).setState(true);
  ASSERT_TRUE(spinUntil([&] { return f.googleHits == 2; }));

  f.probes().unwatch(ServiceTarget::google);
  f.probes().unwatch(ServiceTarget::google);
  routetest::settleLoop(50);
  EXPECT_EQ(f.c->notifier(routeTrackerProvider).watcherCount(), 0);
  EXPECT_EQ(f.rig->handler.argumentsSeen[CoreMethod::routeWatch].back()["watch"], false);
}

TEST(RoutedProbes, AnswerFromAMovingRouteIsHeldAndConfirmedByOneRouteCheck) {
  ProbeFixture f;
  f.rig->handler.gate = Completion<>();
  f.probes().watch(ServiceTarget::google);
  ASSERT_TRUE(spinUntil([&] { return f.rig->handler.gated == 1; }));
  const qint64 before = f.route().routeVersion;
  // The route moves while the answer (taken on the older version) is on its way.
  f.rig->call(CoreMethod::proxySelect, {{"group-name", "Pick"}, {"proxy-name", "p1"}});
  ASSERT_TRUE(spinUntil([&] { return f.route().routeVersion == before + 1; }));
  f.rig->handler.gate->complete();
  f.waitFresh();
  EXPECT_EQ(f.rig->handler.count(CoreMethod::routeCheck), 1);
  EXPECT_EQ(f.rig->handler.argumentsSeen[CoreMethod::routeCheck][0]["routes"].size(), 1u);
  EXPECT_EQ(f.google().stamp->routeVersion, before + 1) << "the confirmed result carries the newer version";
  for (const auto& state : f.seen) {
    const auto entry = state.entryOf(ServiceTarget::google);
    if (entry.stamp) EXPECT_EQ(entry.stamp->routeVersion, before + 1) << "an older route's result was shown";
  }
  EXPECT_EQ(f.googleHits, 1);
}

TEST(RoutedProbes, BurstOfRouteChangesLeadsToOneProbeOrOneCheck) {
  ProbeFixture f;
  f.probes().watch(ServiceTarget::google);
  f.waitFresh();
  ASSERT_EQ(f.googleHits, 1);

  // Fifty host moves: the result is dropped at once and probed once after settling.
  for (int i = 0; i < 50; ++i) f.c->notifier(routeTrackerProvider).bumpHostEpoch();
  EXPECT_EQ(f.google().phase, ProbePhase::probing);
  routetest::settleLoop(100);
  EXPECT_EQ(f.googleHits, 1) << "nothing before the route settled";
  f.clock.advance(Millis(300));
  f.waitFresh();
  routetest::settleLoop(100);
  EXPECT_EQ(f.googleHits, 2);
  EXPECT_EQ(f.google().stamp->hostEpoch, f.route().hostEpoch);

  // Fifty route-version moves: the result stays and one batched check confirms it.
  const int checks = f.rig->handler.count(CoreMethod::routeCheck);
  const qint64 before = f.route().routeVersion;
  for (int i = 0; i < 50; ++i) {
    f.rig->call(CoreMethod::proxySelect, {{"group-name", "Pick"}, {"proxy-name", i % 2 ? "REJECT" : "p1"}});
  }
  ASSERT_TRUE(spinUntil([&] { return f.route().routeVersion == before + 50; }));
  EXPECT_EQ(f.google().phase, ProbePhase::fresh) << "stays on screen while it waits";
  f.clock.advance(Millis(1500));
  ASSERT_TRUE(spinUntil([&] { return f.google().stamp->routeVersion == before + 50; }));
  EXPECT_EQ(f.rig->handler.count(CoreMethod::routeCheck), checks + 1);
  EXPECT_EQ(f.googleHits, 2) << "confirmed, not probed again";
}

TEST(RoutedProbes, CooldownHoldsARequestAndAForcedRefreshKeepsTheValue) {
  ProbeFixture f;
  f.probes().watch(ServiceTarget::google);
  f.waitFresh();
  f.probes().refresh({ServiceTarget::google});
  EXPECT_TRUE(spinUntil([&] { return f.googleHits == 2; })) << "forced: runs during the cooldown";
  f.waitFresh();
  // A failed result of a watched key is asked again when the application returns.
  f.c->notifier(routeTrackerProvider).markResumed();
  routetest::settleLoop(100);
  EXPECT_EQ(f.googleHits, 2) << "a fresh result is not probed again on resume";
}

TEST(RoutedProbes, ServiceTargetListsFollowTheSettings) {
  Container c;
  const auto all = c.read(enabledServiceTargetsProvider);
  EXPECT_EQ(all, orderServiceTargets({}));
  c.notifier(appSettingProvider).update([](AppSettingProps p) {
    p.serviceOrder = {"netflix", "nonsense", "google"};
    return p;
  });
  const auto ordered = c.read(serviceTargetsProvider);
  ASSERT_GE(ordered.size(), 2u);
  EXPECT_EQ(ordered[0], ServiceTarget::netflix);
  EXPECT_EQ(ordered[1], ServiceTarget::google);
  c.notifier(appSettingProvider).update([&](AppSettingProps p) {
    p.disabledServices.clear();
    for (ServiceTarget t : ordered) p.disabledServices << wireNameQ(t);
    return p;
  });
  EXPECT_EQ(c.read(enabledServiceTargetsProvider), ordered) << "all disabled reads as all";
  c.notifier(appSettingProvider).update([](AppSettingProps p) {
    p.disabledServices = {"netflix"};
    return p;
  });
  EXPECT_EQ(c.read(enabledServiceTargetsProvider).front(), ServiceTarget::google);
  EXPECT_EQ(c.read(shownServiceCountProvider), 2);
}

}  // namespace
