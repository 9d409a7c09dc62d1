// The outbound-address probe with a scripted core (the development core would ask public
// address services): the current route's answer also fills the node it went out through,
// and entries of keys nobody watches any more.
#include <gtest/gtest.h>

#include "base/clock.h"
#include "route_test_support.h"
#include "state/providers/routed_probes.h"

using namespace veldra;
using namespace veldra::state;
using veldra::routetest::CountingHandler;

namespace {

// The controller refers to the handler and the container to the controller, so the declaration
// order must stay. The outbound probe gets a full answer and every other method the same short
// status; both carry epoch 42 and route version 7, so they speak of one and the same route.
struct OutboundCore {
  CountingHandler handler{[](CoreMethod m, std::optional<Json>, std::optional<Millis>) -> QCoro::Task<Json> {
    if (m == CoreMethod::probeOutboundIp) {
      OutboundIpResult r;
      r.url = ipInfoSources()[1].url;
      r.body = R"({"ip":"198.51.100.4","country_code":"DE"})";
      r.chains = QStringList{"N"};
      r.coreEpoch = 42;
      r.routeVersion = 7;
      // The same host is recorded twice, once as routed by DIRECT and once by N, so a test can
      // tell which of the two lists an entry was stamped with.
      r.hits = {RouteHit{"echo.example", "DIRECT", "N"}};
      r.nodeHits = {RouteHit{"echo.example", "N", "N"}};
      co_return r.toJson();
    }
    co_return Json{{"core-epoch", 42}, {"route-version", 7}, {"held", Json::array()}};
  }};
  CoreController controller{handler, CoreController::Parts{}};
  FakeClock clock;
  ScopedClock scoped{clock};
  Container c{routetest::routeOverrides(controller)};
  OutboundCore() { routetest::makeReady(c); }
  OutboundIpProbe& probes() { return c.notifier(outboundIpProbeProvider); }
  ProbeEntry<IpInfo> entry(const QString& key) { return c.read(outboundIpProbeProvider).entryOf(key); }
};

TEST(OutboundIpProbe, CurrentRouteAnswerAlsoFillsItsNode) {
  OutboundCore f;
  f.probes().watch(QString());
  ASSERT_TRUE(test::spinUntil([&] { return f.entry(QString()).phase == ProbePhase::fresh; }));
  EXPECT_EQ(f.handler.argumentsSeen[CoreMethod::probeOutboundIp][0]["proxy-name"], "DIRECT")
      << "the current route without the proxy goes direct";
  EXPECT_EQ(f.entry(QString()).value, (IpInfo{"198.51.100.4", "DE"}));
  const ProbeEntry<IpInfo> node = f.entry("N");
  EXPECT_EQ(node.phase, ProbePhase::fresh) << "filled although nobody watches N";
  ASSERT_TRUE(node.stamp.has_value());
  // The node's entry is stamped with nodeHits, not with the hits of the request that was really
  // made through DIRECT.
  EXPECT_EQ(node.stamp->hits, (std::vector<RouteHit>{RouteHit{"echo.example", "N", "N"}}));
  EXPECT_EQ(f.handler.count(CoreMethod::probeOutboundIp), 1);
}

TEST(OutboundIpProbe, LeavingWatcherDropsAPendingRequestAndItsProbingEntry) {
  OutboundCore f;
  f.probes().watch(QString());
  ASSERT_TRUE(test::spinUntil([&] { return f.entry(QString()).phase == ProbePhase::fresh; }));
  // Outdates both entries: the watched one turns to probing, the unwatched one is emptied.
  f.c.notifier(routeTrackerProvider).bumpHostEpoch();
  EXPECT_EQ(f.entry(QString()).phase, ProbePhase::probing) << "waits for the route to settle";
  EXPECT_EQ(f.entry("N").phase, ProbePhase::empty) << "an unwatched key's result of the old route goes";
  f.probes().unwatch(QString());
  // Unwatching does not remove the entry on the spot; the event loop has to turn first.
  EXPECT_EQ(f.entry(QString()).phase, ProbePhase::probing);
  routetest::settleLoop(20);
  EXPECT_EQ(f.entry(QString()).phase, ProbePhase::empty) << "removed one turn later";
  // Lets fake time pass so that a request still waiting on the clock would go out; the count stays
  // at the 1 from the first watch.
  f.clock.advance(Millis(400));
  routetest::settleLoop(20);
  EXPECT_EQ(f.handler.count(CoreMethod::probeOutboundIp), 1) << "the dropped request is not probed";
  // With its last watcher gone, the probe no longer watches the route tracker either.
  EXPECT_EQ(f.c.notifier(routeTrackerProvider).watcherCount(), 0);
}

}  // namespace
