// The dashboard's cards over the development core in a test window: the connection counter
// follows the connections the core really holds, the memory card asks the core every 2 s only
// while it is shown (its page in front, the window in the foreground), and the service sheet
// shows what the core's service probes found; the general dashboard's outbound mode card
// changes the core's mode.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <atomic>
#include <QVBoxLayout>

#include "actions/actions_test_support.h"
#include "base/text_utils.h"
#include "components/active_polling.h"
#include "components/core_traffic_rig.h"
#include "components/page_activity.h"
#include "net/net_test_support.h"
#include "net/network_probes.h"
#include "state/providers/settings.h"
#include "state/providers/route_tracker.h"
#include "state/providers/routed_probes.h"
#include "views/dashboard/cards/live_cards.h"
#include "manager/core_manager.h"
#include "views/dashboard/cards/service_status_card.h"
#include "views/dashboard/cards/simple_cards.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_view.h"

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

// The service status sheet over the core, its probes pointed at local stand-ins: every enabled
// service has its row with the status the core found; a refused one reads "Unavailable", one
// that could not be reached "Check failed"; a service switched off has no row. Each row's line
// names the way out: the flag of the region the service reported while the outbound address
// is unknown, the address's own country and the address once it is known.
TEST(DashboardOverTheCore, TheServiceSheetListsEachEnabledServiceWithWhatTheCoreFound) {
  std::atomic<bool> echoAnswers{false};
  test::LocalServer stand;
  // Google answers as a trace does, naming the region it saw.
  stand.on().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("fl=1\nloc=JP\n", "text/plain"); });
  stand.on().Get("/refuse", [](const httplib::Request&, httplib::Response& res) { res.status = 403; });
  stand.on().Get("/echo", [&](const httplib::Request&, httplib::Response& res) {
    if (!echoAnswers) {
      res.status = 503;
      return;
    }
    res.set_content("ip=203.0.113.7\nloc=DE\n", "text/plain");
  });
  stand.start();
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost, 0);
  const quint16 nobody = closed.serverPort();
  closed.close();
  const QString base = stand.url(QString());
  qputenv("VELDRA_TEST_CORE_SWITCHES",
          QStringLiteral("--service-url=google=%1/ok --service-url=github=%1/refuse --service-url=youtube=http://127.0.0.1:%2/ --ip-echo-url=%1/echo")
              .arg(base)
              .arg(nobody)
              .toUtf8());
  TrafficCoreFixture f;
  qunsetenv("VELDRA_TEST_CORE_SWITCHES");
  // Started: the probes follow the core's route.
  f.c.notifier(state::initProvider).setState(true);
  // Only these three stay switched on, in this order.
  const std::vector<ServiceTarget> on{ServiceTarget::google, ServiceTarget::github, ServiceTarget::youtube};
  f.c.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
    p.serviceOrder.clear();
    p.disabledServices.clear();
    for (ServiceTarget t : on) p.serviceOrder << wireNameQ(t);
    for (ServiceTarget t : orderServiceTargets({})) {
      if (std::find(on.begin(), on.end(), t) == on.end()) p.disabledServices << wireNameQ(t);
    }
    return p;
  });
  const QString japan = countryFlagEmoji(QStringLiteral("JP")), germany = countryFlagEmoji(QStringLiteral("DE"));
  const auto sheetIn = [&](CoreTrafficHost& host) {
    // As opened from its card, which keeps the services watched.
    auto* holder = host.host(new QWidget);
    auto* column = new QVBoxLayout(holder);
    column->addWidget(new ServiceStatusCard(f.c));
    auto* sheet = new ServiceStatusSheet(f.c);
    column->addWidget(sheet, 1);
    coreSettle();
    return sheet;
  };
  for (const bool dark : {false, true}) {
    CoreTrafficHost host(dark, QSize(dark ? 400 : 1280, 800));
    ServiceStatusSheet* sheet = sheetIn(host);
    sheet->checkAll();
    const QStringList expected{QStringLiteral("Google: "), QStringLiteral("GitHub: Unavailable"), QStringLiteral("YouTube: Check failed")};
    ASSERT_TRUE(spinUntil([&] {
      const QStringList rows = sheet->rowsShown();
      return rows.size() == 3 && rows[0].endsWith(QStringLiteral(" ms")) && rows[1] == expected[1] && rows[2] == expected[2];
    }, 20000)) << sheet->rowsShown().join(u'|').toStdString();
    // The outbound address cannot be found: the region Google reported shows beside the node;
    // the others reported none.
    const QStringList lines{japan + QStringLiteral(" DIRECT"), QStringLiteral("DIRECT"), QStringLiteral("DIRECT")};
    EXPECT_TRUE(spinUntil([&] { return sheet->linesShown() == lines; }, 20000)) << sheet->linesShown().join(u'|').toStdString();
    host.shoot(dark ? QStringLiteral("dashboard_services_core_400_dark") : QStringLiteral("dashboard_services_core_1280_light"));
  }
  // The address found: its own country and the address replace the region and the node.
  echoAnswers = true;
  CoreTrafficHost host(false, QSize(720, 800));
  ServiceStatusSheet* sheet = sheetIn(host);
  f.c.notifier(state::outboundIpProbeProvider).refresh({QStringLiteral("DIRECT")});
  const QString found = germany + QStringLiteral(" 203.0.113.7");
  EXPECT_TRUE(spinUntil([&] { return sheet->linesShown() == QStringList(3, found); }, 20000)) << sheet->linesShown().join(u'|').toStdString();
  host.shoot(QStringLiteral("dashboard_services_core_ip_720_light"));
  EXPECT_GE(f.rigCore.answered.count(CoreMethod::probeServices), 1);
}

// "Release memory" over a core that holds 64 MiB it has freed (its test switch): the core
// collects, its resident size drops by about that much, and the sheet reports the amount.
TEST(DashboardOverTheCore, ReleaseMemoryReportsWhatTheCoreHandedBack) {
  qputenv("VELDRA_TEST_CORE_SWITCHES", "--held-heap-mib=64");
  TrafficCoreFixture f;
  qunsetenv("VELDRA_TEST_CORE_SWITCHES");
  CoreTrafficHost host(false, QSize(560, 700));
  const auto before = test::runSync(readMemory(f.c));
  ASSERT_TRUE(before && before->stats);
  EXPECT_GE(before->stats->heapIdle, qint64(60) << 20) << "the core holds the freed heap";
  auto* sheet = host.host(new MemoryDetailSheet(f.c, *before));
  sheet->handleRelease();
  ASSERT_TRUE(spinUntil([&] { return !sheet->busy() && !sheet->lastMessage().isEmpty(); }, 10000));
  EXPECT_EQ(f.rigCore.answered.count(CoreMethod::coreGc), 1);
  ASSERT_TRUE(sheet->snapshot().stats.has_value());
  EXPECT_LT(sheet->snapshot().core, before->core - (qint64(48) << 20)) << "the core handed its freed heap back";
  // The message names the amount, in the size the card shows.
  static const QRegularExpression amount(QStringLiteral("^Released \\d+(\\.\\d+)? ?MB$"));
  EXPECT_TRUE(amount.match(sheet->lastMessage()).hasMatch()) << sheet->lastMessage().toStdString();
  host.shoot(QStringLiteral("dashboard_memory_released_light"));
}

// The general dashboard over the core, its runtime actions and core manager as the program
// has them: the outbound mode card's buttons, clicked and pressed from the keyboard, each
// reach the core (the development core tells its mode), and the card shows the mode chosen.
TEST(DashboardOverTheCore, TheOutboundModeCardChangesTheCoresMode) {
  TrafficCoreRig rig;
  TrafficRigCore rigCore{*rig.client};
  CoreController controller{rigCore, CoreController::Parts{}};
  test::ActionsRig actions({state::coreHandlerProvider.overrideWithValue(&controller)}, &rigCore);
  state::Container& c = actions.c();
  CoreEventManager events;
  manager::CoreManager coreManager(c, nullptr, {.events = &events});
  c.notifier(state::coreStatusProvider).setState(CoreStatus::connected);
  c.notifier(state::appSettingProvider).update([](AppSettingProps s) {
    s.dashboardWidgets = {DashboardWidget::currentOutbound, DashboardWidget::outboundMode};
    return s;
  });
  const std::vector<std::pair<Mode, QString>> steps{{Mode::global, QStringLiteral("global")},
                                                    {Mode::direct, QStringLiteral("direct")},
                                                    {Mode::rule, QStringLiteral("rule")}};
  for (const bool dark : {false, true}) {
    const QSize size(dark ? 400 : 1280, 800);
    CoreTrafficHost host(dark, size);
    auto* view = host.host(new DashboardView(c));
    auto* card = dynamic_cast<OutboundModeCard*>(view->cardWidget(DashboardWidget::outboundMode));
    ASSERT_NE(card, nullptr) << "the general dashboard shows the card";
    const auto& buttons = card->buttons();
    ASSERT_EQ(buttons.size(), 3u) << "the general dashboard's card offers all three modes";
    const auto selected = [&] {
      int at = -1;
      for (int i = 0; i < 3; ++i) {
        if (buttons[std::size_t(i)]->config().selected.value_or(false)) at = at < 0 ? i : 9;
      }
      return at;
    };
    for (const auto& [mode, told] : steps) {
      const int index = mode == Mode::rule ? 0 : mode == Mode::global ? 1 : 2;
      DashboardConnectedButton* button = buttons[std::size_t(index)];
      if (mode == Mode::direct) {
        // From the keyboard: Tab from the button before it, then Space.
        buttons[1]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(buttons[1], Qt::Key_Tab);
        QWidget* focused = card->window()->focusWidget();
        ASSERT_EQ(focused, button) << "Tab moves to the next mode";
        QTest::keyClick(focused, Qt::Key_Space);
      } else {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
      }
      EXPECT_TRUE(spinUntil([&] { return rig.toldMode() == told; }, 10000))
          << "the core's mode: " << rig.toldMode().toStdString() << ", wanted " << told.toStdString();
      EXPECT_EQ(c.read(state::patchClashConfigProvider).mode, mode);
      EXPECT_TRUE(spinUntil([&] { return selected() == index; }, 2000)) << "the chosen mode shows: " << selected();
      host.shoot(QStringLiteral("dashboard_mode_%1_%2_%3").arg(told).arg(size.width()).arg(dark ? "dark" : "light"));
    }
    // The chosen mode again: nothing reaches the core.
    const int updates = int(rigCore.answered.count(CoreMethod::configUpdate));
    QTest::mouseClick(buttons[0], Qt::LeftButton, {}, buttons[0]->rect().center());
    QTest::qWait(1500);
    EXPECT_EQ(int(rigCore.answered.count(CoreMethod::configUpdate)), updates) << "the selected mode asks for no change";
  }
}
