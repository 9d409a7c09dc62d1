// The location permission: checked on refresh, asked for once while excluded networks are
// configured, permanently denied replaced only by granted.
#include <gtest/gtest.h>

#include "base/completion.h"
#include "state/providers/location_permissions.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;

namespace {

// Answers "checkPermission" with `check`, "requestPermission" with `granted` after `gate`.
struct PermissionChannel : WifiSsidChannel {
  // As the tests read them back, 0 is granted, 1 denied and 2 permanently denied; requestAnswer
  // uses the same numbers.
  int check = 1;
  int requests = 0;
  int requestAnswer = 0;
  // Empty means a request is answered at once; when set, the request hangs until the test
  // completes it.
  std::optional<Completion<>> gate;
  QCoro::Task<Json> invoke(QString method) override {
    if (method == "checkPermission") co_return Json(check);
    // Every method but the check lands here, and it is counted before the gate, so a request that
    // still hangs is already in the number.
    ++requests;
    if (gate) {
      // Copies share one completion: the test completes the gate member and this waiting copy
      // wakes up.
      Completion<> wait = *gate;
      co_await wait.wait();
    }
    co_return Json(requestAnswer);
  }
};

// The manager shares the channel and the container holds a bare pointer to the manager, so this
// order makes the container go first on destruction. Tests change the channel's fields between
// calls to script the next answer.
struct PermissionFixture {
  std::shared_ptr<PermissionChannel> channel = std::make_shared<PermissionChannel>();
  WifiSsidManager manager{channel};
  Container c{{wifiSsidManagerProvider.overrideWithValue(&manager)}};
  LocationPermissions& permissions() { return c.notifier(locationPermissionsProvider); }
  // Runs the refresh to its end, so the provider can be read right after it.
  void refresh() { test::runSync(permissions().refresh()); }
  void excluded(QStringList names) { c.notifier(excludeSSIDsProvider).setState(std::move(names)); }
};

TEST(LocationPermissions, AsksOnceWhileExcludedNetworksAreConfigured) {
  PermissionFixture f;
  f.refresh();
  EXPECT_EQ(f.channel->requests, 0) << "no excluded networks: never asks";
  EXPECT_EQ(f.c.read(locationPermissionsProvider), WifiSsidPermission::denied);

  f.excluded({"office"});
  // The request is answered with denied, so the second refresh still finds no permission, and its
  // silence comes from having asked before.
  f.channel->requestAnswer = 1;
  f.refresh();
  f.refresh();
  EXPECT_EQ(f.channel->requests, 1) << "asked once";
  // The list has to be empty during a refresh here; the next refresh with a name in it then asks a
  // second time.
  f.excluded({});
  f.refresh();
  f.excluded({"office"});
  f.refresh();
  EXPECT_EQ(f.channel->requests, 2) << "emptying the list re-arms the request";
}

TEST(LocationPermissions, PermanentDenialIsReplacedOnlyByGranted) {
  PermissionFixture f;
  f.channel->check = 2;
  f.refresh();
  EXPECT_EQ(f.c.read(locationPermissionsProvider), WifiSsidPermission::permanentlyDenied);
  // A plain denial after a permanent one is ignored, so the state goes 2, still 2 after a 1, and
  // granted only after the 0.
  f.channel->check = 1;
  f.refresh();
  EXPECT_EQ(f.c.read(locationPermissionsProvider), WifiSsidPermission::permanentlyDenied);
  f.channel->check = 0;
  f.refresh();
  EXPECT_EQ(f.c.read(locationPermissionsProvider), WifiSsidPermission::granted);
}

TEST(LocationPermissions, ConcurrentRequestsMakeOnePlatformRequest) {
  PermissionFixture f;
  f.channel->gate = Completion<>();
  // A QCoro task starts running when it is called, so this request is already waiting at the gate
  // when the next one is made.
  auto first = f.permissions().request();
  // The gate is still closed, so runSync can return only because the second request gives up at
  // once with nullopt instead of joining the first.
  const std::optional<WifiSsidPermission> second = test::runSync(f.permissions().request());
  EXPECT_EQ(second, std::nullopt);
  f.channel->gate->complete();
  EXPECT_EQ(test::runSync(std::move(first)), WifiSsidPermission::granted);
  EXPECT_EQ(f.channel->requests, 1);
  EXPECT_EQ(f.c.read(locationPermissionsProvider), WifiSsidPermission::granted);
}

// Checks answered out of order (the start-up one late, a resume's at once): the newer answer
// stays.
TEST(LocationPermissions, ALateAnswerOfAnOlderCheckDoesNotReplaceANewerOne) {
  // Gives each check its own gate, so the test chooses the order in which answers arrive, apart
  // from the order in which they were asked.
  struct OrderedChannel : WifiSsidChannel {
    QList<std::pair<Completion<>, int>> answers;  // per check, in the order they were asked
    int asked = 0;
    QCoro::Task<Json> invoke(QString method) override {
      if (method != "checkPermission") co_return Json(0);
      // The pair is copied out and the index moved on before the wait, so a check that starts
      // meanwhile takes the next entry. There must be one entry per check: a third check here
      // would index past the end.
      const auto [gate, answer] = answers[asked++];
      Completion<> wait = gate;
      co_await wait.wait();
      co_return Json(answer);
    }
  };
  auto channel = std::make_shared<OrderedChannel>();
  channel->answers = {{Completion<>(), 1}, {Completion<>(), 0}};  // denied, then granted
  WifiSsidManager manager{channel};
  Container c{{wifiSsidManagerProvider.overrideWithValue(&manager)}};
  auto& permissions = c.notifier(locationPermissionsProvider);
  // Both checks are under way before either is answered: the older one holds entry 0 (denied), the
  // newer one entry 1 (granted).
  auto older = permissions.refresh();
  auto newer = permissions.refresh();
  channel->answers[1].first.complete();
  test::runSync(std::move(newer));
  EXPECT_EQ(c.read(locationPermissionsProvider), WifiSsidPermission::granted);
  // Now the older check comes back with denied; written blindly it would undo the granted state.
  channel->answers[0].first.complete();
  test::runSync(std::move(older));
  EXPECT_EQ(c.read(locationPermissionsProvider), WifiSsidPermission::granted);
}

TEST(LocationPermissions, SafeModeNeitherChecksNorAsks) {
  PermissionFixture f;
  // A second container on the same manager, since the fixture's own one is built without safe
  // mode.
  Container safe{{wifiSsidManagerProvider.overrideWithValue(&f.manager), safeModeProvider.overrideWithValue(true)}};
  safe.notifier(excludeSSIDsProvider).setState(QStringList{"office"});
  // The channel would answer granted, so a state that stays denied shows that no check was made;
  // the requests counter does not count checks.
  f.channel->check = 0;
  test::runSync(safe.notifier(locationPermissionsProvider).refresh());
  EXPECT_EQ(safe.read(locationPermissionsProvider), WifiSsidPermission::denied);
  EXPECT_EQ(f.channel->requests, 0);
}

TEST(DesktopWindowVisible, StartsHiddenAndFollowsTheWindowLayer) {
  Container c;
  EXPECT_FALSE(c.read(desktopWindowVisibleProvider));
  c.notifier(desktopWindowVisibleProvider).set(true);
  EXPECT_TRUE(c.read(desktopWindowVisibleProvider));
}

}  // namespace
