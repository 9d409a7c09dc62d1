// The dashboard's polled cards over the development core in a test window: the connection
// counter follows the connections the core really holds, and the memory card asks the core
// every 2 s only while it is shown (its page in front, the window in the foreground).
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "components/active_polling.h"
#include "components/core_traffic_rig.h"
#include "components/page_activity.h"
#include "state/providers/route_tracker.h"
#include "views/dashboard/cards/live_cards.h"

using namespace veldra;
using namespace veldra::coretest;
using test::spinUntil;

namespace {

int answeredOf(const TrafficRigCore& core, CoreMethod method) { return int(core.answered.count(method)); }

}  // namespace

TEST(DashboardOverTheCore, TheConnectionCounterFollowsTheConnectionsTheCoreHolds) {
  TrafficOrigin origin;
  TrafficCoreFixture f;
  CoreTrafficHost host(false, QSize(560, 400));
  auto* card = host.host(new ConnectionStatsCard(f.c, true));
  ASSERT_TRUE(spinUntil([&] { return answeredOf(f.rigCore, CoreMethod::connectionCount) > 0; }, 5000));
  EXPECT_EQ(card->countShown(DashboardFeed::connections), QStringLiteral("0"));
  const QByteArray at = "127.0.0.1:" + QByteArray::number(origin.port());
  {
    ProxiedClient one(f.rig.mixed, at, "/a");
    ProxiedClient two(f.rig.mixed, at, "/b");
    ASSERT_TRUE(spinUntil([&] { return one.received > 0 && two.received > 0; }));
    // The next poll (every 2 s) shows both.
    EXPECT_TRUE(spinUntil([&] { return card->countShown(DashboardFeed::connections) == QStringLiteral("2"); }, 6000))
        << card->countShown(DashboardFeed::connections).toStdString();
    host.shoot(QStringLiteral("dashboard_connections_light"));
  }
  // The clients have gone: the core drops the connections and the counter follows.
  EXPECT_TRUE(spinUntil([&] { return card->countShown(DashboardFeed::connections) == QStringLiteral("0"); }, 8000))
      << card->countShown(DashboardFeed::connections).toStdString();
}

// "Shown" as the program means it: the card on the page in front, in a window in the
// foreground. A page covered by another and a window sent to the background read nothing.
TEST(DashboardOverTheCore, MemoryIsReadEveryTwoSecondsOnlyWhileTheCardIsShown) {
  TrafficCoreFixture f;
  CoreTrafficHost host(true, QSize(560, 400));
  ManualLifecycle lifecycle;
  lifecycle.set(true);
  auto* holder = host.host(new QWidget);
  auto* layout = new QVBoxLayout(holder);
  auto* card = new MemoryInfo(f.c, nullptr, LivePollHooks{.lifecycle = &lifecycle});
  layout->addWidget(card);
  coreSettle();
  const auto reads = [&] { return answeredOf(f.rigCore, CoreMethod::coreMemory); };
  // In front: read at once, then every 2 s; the core's figures reach the card.
  ASSERT_TRUE(spinUntil([&] { return reads() >= 1 && card->snapshot().stats.has_value(); }, 5000));
  EXPECT_GT(card->snapshot().core, 0);
  const int first = reads();
  QTest::qWait(4300);
  EXPECT_GE(reads() - first, 2) << "two more readings in 4.3 s";
  EXPECT_LE(reads() - first, 3);
  host.shoot(QStringLiteral("dashboard_memory_dark"));
  const auto quietFor = [&](int ms) {
    const int at = reads();
    QTest::qWait(ms);
    return reads() == at;
  };
  // The page covered by another: nothing is read.
  PageActivityScope::provide(holder, false);
  coreSettle();
  EXPECT_TRUE(quietFor(4300)) << "read while the page was covered";
  const int covered = reads();
  PageActivityScope::provide(holder, true);
  EXPECT_TRUE(spinUntil([&] { return reads() > covered; }, 3000)) << "in front again: read again";
  // The window in the background: nothing is read either.
  lifecycle.set(false);
  coreSettle();
  EXPECT_TRUE(quietFor(4300)) << "read while in the background";
  const int before = reads();
  lifecycle.set(true);
  EXPECT_TRUE(spinUntil([&] { return reads() > before; }, 3000)) << "back in the foreground: read at once";
}
