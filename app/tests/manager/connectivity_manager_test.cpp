// Network reports: the Wi-Fi name published only by the latest evaluation, the exclusions
// and safe mode, and the root's handler that ignores reports which only add or drop a VPN.

#include <gtest/gtest.h>

#include <QNetworkInformation>

#include "base/clock.h"
#include "base/exceptions.h"
#include "base/completion.h"
#include "manager/connectivity_manager.h"
#include "state/providers/location_permissions.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;
using namespace veldra::manager;

namespace {

// Delivers reports when the test says so. Ending the subscription empties sink, and a later
// report() is dropped without a call.
class FakeMonitor : public ConnectivityMonitor {
 public:
  Subscription subscribe(std::function<void(ConnectivityResults)> onReport) override {
    sink = std::move(onReport);
    return Subscription([this] { sink = nullptr; });
  }
  void report(ConnectivityResults r) {
    if (sink) sink(std::move(r));
  }
  std::function<void(ConnectivityResults)> sink;
};

// SSID reads answered by the test, in any order.
struct SsidReads {
  // One entry per read, in the order the manager asked. Entries stay after they are answered, so
  // an index keeps naming the same read for the whole test.
  std::vector<Completion<std::optional<QString>>> pending;
  QCoro::Task<std::optional<QString>> read() {
    // The copy in pending and this local one have to share one result, since the test completes
    // the copy while the coroutine waits on the local.
    Completion<std::optional<QString>> answer;
    pending.push_back(answer);
    co_await answer.wait();
    co_return answer.get();
  }
};

// Connects the manager to a fake monitor and to SSID reads that the test answers. The manager is
// declared last and so is destroyed first, while the container, the monitor and the reads it
// refers to still exist.
struct ConnectivityRig {
  Container c;
  FakeMonitor monitor;
  SsidReads reads;
  QList<ConnectivityResults> forwarded;
  std::unique_ptr<ConnectivityManager> manager;

  ConnectivityRig() {
    ConnectivityManager::Hooks hooks;
    hooks.readSsid = [this] { return reads.read(); };
    manager = std::make_unique<ConnectivityManager>(
        c, [this](ConnectivityResults r) { forwarded << r; }, nullptr, &monitor, hooks);
  }
  // Replaces the whole exclusion list. While the last report was Wi-Fi, this can itself start a
  // read.
  void exclude(QStringList names) { c.notifier(excludeSSIDsProvider).setState(names); }
  std::optional<QString> ssid() { return c.read(currentSSIDProvider); }
  // Gives a late answer the chance to be processed before a test checks that it had no effect.
  // Without it such a check could pass merely because nothing had run.
  void settle() { QCoreApplication::processEvents(); }
};

}  // namespace

TEST(ConnectivityManager, OnlyTheLatestSsidEvaluationPublishes) {
  ConnectivityRig rig;
  // The list is filled before the first report, so the two reads counted below come from the two
  // reports alone.
  rig.exclude({"office"});
  rig.monitor.report({ConnectivityResult::wifi});
  rig.monitor.report({ConnectivityResult::wifi});
  EXPECT_EQ(rig.forwarded.size(), 2);
  ASSERT_EQ(rig.reads.pending.size(), 2u);
  // The second read answers first; the first one's late answer is dropped.
  rig.reads.pending[1].complete(QStringLiteral("home"));
  // The name is awaited before the first read is answered, so "stale" arrives when a newer result
  // is already published.
  test::spinUntil([&] { return rig.ssid().has_value(); }, 2000);
  rig.reads.pending[0].complete(QStringLiteral("stale"));
  rig.settle();
  EXPECT_EQ(rig.ssid(), QStringLiteral("home"));
}

// One long sequence on a single rig; each step starts from the network and the exclusions left by
// the one before. Read 0 is answered in time, read 1 is overtaken and read 2 fails.
TEST(ConnectivityManager, ExclusionsWifiAndFailuresDecideTheName) {
  ConnectivityRig rig;
  rig.monitor.report({ConnectivityResult::wifi});
  EXPECT_TRUE(rig.reads.pending.empty());  // no exclusions: no read
  EXPECT_EQ(rig.ssid(), std::nullopt);

  // The manager remembers that the last report was Wi-Fi, so no new report is needed for this
  // read.
  rig.exclude({"office"});  // filling the list reads the name again
  ASSERT_EQ(rig.reads.pending.size(), 1u);
  rig.reads.pending[0].complete(QStringLiteral("office"));
  test::spinUntil([&] { return rig.ssid().has_value(); }, 2000);
  EXPECT_EQ(rig.ssid(), QStringLiteral("office"));

  rig.exclude({});  // emptying it publishes none at once
  EXPECT_EQ(rig.ssid(), std::nullopt);

  // Still on Wi-Fi, so this starts read 1, which is left open on purpose until the network has
  // changed.
  rig.exclude({"office"});
  rig.monitor.report({ConnectivityResult::ethernet});  // off Wi-Fi: none, and the read is overtaken
  EXPECT_EQ(rig.ssid(), std::nullopt);
  // The answer comes after the switch to ethernet and must not bring the name back.
  rig.reads.pending[1].complete(QStringLiteral("office"));
  rig.settle();
  EXPECT_EQ(rig.ssid(), std::nullopt);

  test::LogCapture capture;
  // The exclusions still hold "office", so returning to Wi-Fi is enough to start read 2.
  rig.monitor.report({ConnectivityResult::wifi});
  ASSERT_EQ(rig.reads.pending.size(), 3u);
  // A failed read is logged and leaves the name empty; the error does not travel further.
  rig.reads.pending[2].fail(std::make_exception_ptr(AppException(QStringLiteral("no bus"))));
  test::spinUntil([&] { return capture.contains("Unable to read the Wi-Fi SSID: "); }, 2000);
  EXPECT_EQ(rig.ssid(), std::nullopt);
}

TEST(ConnectivityHandler, AReportThatOnlyAddsOrDropsAVpnIsNoHostChange) {
  FakeClock clock;
  ScopedClock scoped(clock);
  Debouncer debouncer;
  Container c;
  // Three separate effects: the local address is refreshed on each report, the epoch is raised on
  // a host change, and the core report follows later through the debouncer.
  int localIp = 0, bumps = 0, reports = 0;
  ConnectivityChangeHandler::Hooks hooks;
  hooks.updateLocalIp = [&] { ++localIp; };
  hooks.bumpHostEpoch = [&] { ++bumps; };
  hooks.reportNetworkChange = [&reports]() -> QCoro::Task<void> {
    ++reports;
    co_return;
  };
  ConnectivityChangeHandler handler(c, nullptr, hooks, &debouncer);
  test::LogCapture capture;

  handler.handle({ConnectivityResult::wifi});
  EXPECT_EQ(bumps, 1);
  // Reports are compared with VPN left out: wifi against wifi here, so the epoch stays. Next comes
  // ethernet against wifi, which raises it although a VPN is present on both sides.
  handler.handle({ConnectivityResult::wifi, ConnectivityResult::vpn});  // VPN added: no change
  EXPECT_EQ(bumps, 1);
  handler.handle({ConnectivityResult::ethernet, ConnectivityResult::vpn});  // VPN kept: a change
  EXPECT_EQ(bumps, 2);
  handler.handle({ConnectivityResult::ethernet});  // VPN dropped: no change
  EXPECT_EQ(bumps, 2);
  // Four reports gave four address refreshes, including the two that did not count as a host
  // change.
  EXPECT_EQ(localIp, 4);
  // The log shows the full report, with the VPN that the comparison leaves out.
  EXPECT_TRUE(capture.contains("connectivityChanged [ConnectivityResult.wifi, ConnectivityResult.vpn]"));

  // Core reports collapse into one, 200 ms after the last change.
  clock.advance(Millis(199));
  EXPECT_EQ(reports, 0);
  clock.advance(Millis(1));
  EXPECT_EQ(reports, 1);
}

TEST(ConnectivityMonitor, QtStatesMapToConnectionKinds) {
  using R = QNetworkInformation::Reachability;
  using T = QNetworkInformation::TransportMedium;
  // Reachability is judged before the medium: a disconnected Wi-Fi adapter gives none, not wifi.
  EXPECT_EQ(connectivityFromQt(int(R::Disconnected), int(T::WiFi)), ConnectivityResults{ConnectivityResult::none});
  EXPECT_EQ(connectivityFromQt(int(R::Online), int(T::WiFi)), ConnectivityResults{ConnectivityResult::wifi});
  EXPECT_EQ(connectivityFromQt(int(R::Online), int(T::Ethernet)), ConnectivityResults{ConnectivityResult::ethernet});
  // Reaching only the local site still counts as connected, so the medium decides the kind.
  EXPECT_EQ(connectivityFromQt(int(R::Site), int(T::Cellular)), ConnectivityResults{ConnectivityResult::mobile});
  // An unknown state maps to other and not to none, so lack of knowledge is not taken for being
  // offline.
  EXPECT_EQ(connectivityFromQt(int(R::Unknown), int(T::Unknown)), ConnectivityResults{ConnectivityResult::other});
}

// Runs against the real Qt backend, which a machine may lack. Both outcomes are accepted: without
// a backend there must be a log line and no report, with one there must be a single first report.
TEST(ConnectivityMonitor, QtMonitorGivesTheCurrentStateOnSubscribingOrSaysItCannot) {
  test::LogCapture capture;
  QtConnectivityMonitor monitor;
  QList<ConnectivityResults> reports;
  // Kept in a variable so that the subscription lasts through the wait below.
  Subscription listening = monitor.subscribe([&](ConnectivityResults r) { reports << r; });
  if (!monitor.available()) {
    EXPECT_TRUE(capture.contains("No network information backend: network changes are not reported"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.isEmpty());
    return;
  }
  ASSERT_TRUE(test::spinUntil([&] { return !reports.isEmpty(); }, 2000));
  EXPECT_EQ(reports.size(), 1);
  // A report from this monitor carries one connection kind, as in the mapping test above.
  EXPECT_EQ(reports[0].size(), 1);
}
