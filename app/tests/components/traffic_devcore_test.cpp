// The traffic pages over the development core: real connections through its mixed port to a
// local HTTP origin. A long download rises to the top of the live connections and keeps it,
// closing it ends it in the core, close-all empties the list; the core's request and DNS
// events fill the requests and DNS pages. Pictures at 1280×800 and 400×800, light and dark
// (build folder, tests/screens/traffic_core_*.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QDir>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

#include "components/components_test_support.h"
#include "components/core_traffic_rig.h"
#include "components/record/record_copy.h"
#include "components/record/record_table.h"
#include "core/core_controller.h"
#include "core/core_events.h"
#include "core/core_handler.h"
#include "core/core_rpc_client.h"
#include "core/sealed_data.h"
#include "database/database.h"
#include "kelvo_api/kelvo_lib.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/overlays/banner.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "state/collections/profiles.h"
#include "state/providers/route_tracker.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"
#include "views/connection/requests_view.h"
#include "views/dns_queries/dns_queries_view.h"
#include "views/ip_quality/ip_quality_sheet.h"
#include "net/ip_quality_lookup.h"
#include "net/net_test_support.h"
#include "state/providers/ip_quality.h"

using namespace veldra;
using namespace veldra::coretest;
using test::spinUntil;

namespace {

QStringList ids(const RequestsView& v) {
  QStringList out;
  for (const auto& r : v.shownRecords()) out << r.id;
  return out;
}

}  // namespace

TEST(TrafficOverTheCore, aLongDownloadRisesAndKeepsItsPlaceClosingEndsItAndCloseAllEmpties) {
  TrafficOrigin origin;
  TrafficCoreFixture f;
  const QByteArray at = "127.0.0.1:" + QByteArray::number(origin.port());
  // Two quiet connections first: the download starts last and below them.
  ProxiedClient chat(f.rig.mixed, at, "/chat");
  ProxiedClient ping(f.rig.mixed, at, "/ping");
  ASSERT_TRUE(spinUntil([&] { return chat.received > 0 && ping.received > 0; }));
  ASSERT_TRUE(spinUntil([&] { return f.rig.openIds().size() == 2; }));
  ProxiedClient download(f.rig.mixed, at, "/big");
  ASSERT_TRUE(spinUntil([&] { return download.received > (1 << 20); }));
  QString downloadId;
  for (const auto& t : test::runSync(f.rig.client->getConnections())) {
    if (t.download > (1 << 20)) downloadId = t.id;
  }
  ASSERT_FALSE(downloadId.isEmpty());

  CoreTrafficHost host(false, {1280, 800});
  // The page polls the core each second on its own.
  auto* view = host.host(new RequestsView(f.c, RequestFeed::live, host.theme));
  ASSERT_TRUE(spinUntil([&] { return !ids(*view).isEmpty() && ids(*view).front() == downloadId; }, 10000))
      << ids(*view).join(' ').toStdString();
  // It keeps the top through later polls while its counters move.
  qint64 seen = view->shownRecords().front().download;
  for (int poll = 0; poll < 3; ++poll) {
    ASSERT_TRUE(spinUntil([&] { return view->shownRecords().front().download > seen; }, 5000));
    EXPECT_EQ(ids(*view).front(), downloadId);
    EXPECT_EQ(ids(*view).size(), 3);
    seen = view->shownRecords().front().download;
  }
  host.shoot("connections_1280_light");
  host.resize({400, 800});
  ASSERT_TRUE(spinUntil([&] { return !view->frame()->table(); }));
  host.shoot("connections_400_light");
  {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      CoreTrafficHost dark(true, size);
      auto* other = dark.host(new RequestsView(f.c, RequestFeed::live, dark.theme));
      ASSERT_TRUE(spinUntil([&] { return !ids(*other).isEmpty() && ids(*other).front() == downloadId; }, 10000));
      dark.shoot(QStringLiteral("connections_%1_dark").arg(size.width()));
    }
  }

  // Closing it ends it in the core: the client's connection goes, the others stay.
  view->closeConnection(view->shownRecords().front());
  ASSERT_TRUE(spinUntil([&] { return !download.open(); })) << "the core ended the download";
  EXPECT_FALSE(f.rig.openIds().contains(downloadId));
  ASSERT_TRUE(spinUntil([&] { return ids(*view).size() == 2; }));
  EXPECT_FALSE(ids(*view).contains(downloadId));
  EXPECT_TRUE(chat.open() && ping.open());

  // Close-all: the core ends every connection and the list empties.
  view->closeAll();
  ASSERT_TRUE(spinUntil([&] { return !chat.open() && !ping.open(); }));
  ASSERT_TRUE(spinUntil([&] { return view->shownRecords().empty(); }));
  EXPECT_TRUE(f.rig.openIds().isEmpty());
  EXPECT_TRUE(f.rigCore.answered.contains(CoreMethod::connectionClose));
  EXPECT_TRUE(f.rigCore.answered.contains(CoreMethod::connectionCloseAll));
}

TEST(TrafficOverTheCore, requestsAndDnsQueriesFromTheCoresEvents) {
  TrafficOrigin origin;
  TrafficCoreFixture f;
  const QByteArray byAddress = "127.0.0.1:" + QByteArray::number(origin.port());
  const QByteArray byName = "localhost:" + QByteArray::number(origin.port());
  CoreTrafficHost host(false, {1280, 800});
  auto* view = host.host(new RequestsView(f.c, RequestFeed::recent, host.theme));
  std::vector<std::unique_ptr<ProxiedClient>> clients;
  for (int i = 0; i < 6; ++i) {
    clients.push_back(std::make_unique<ProxiedClient>(f.rig.mixed, i % 2 ? byName : byAddress, "/r" + QByteArray::number(i)));
    ASSERT_TRUE(spinUntil([&] { return clients.back()->received > 0; }));
  }
  ASSERT_TRUE(spinUntil([&] { return view->shownRecords().size() == 6; }, 10000));
  // Newest first: the last client's connection (by name) heads the list.
  EXPECT_EQ(view->shownRecords().front().metadata->host, "localhost");
  EXPECT_GE(view->shownRecords().front().start, view->shownRecords().back().start);

  // Search narrows; facets narrow; grouping by host folds into two groups.
  view->search(QStringLiteral("localhost"));
  coreSettle();
  EXPECT_EQ(view->shownRecords().size(), 3u);
  view->search(QString());
  // The core's records are all TCP by the rule "Match": those facets keep them, UDP shows none.
  view->filter().add({RecordFacetKind::rule, "Match"});
  view->filter().add({RecordFacetKind::network, "tcp"});
  coreSettle();
  EXPECT_EQ(view->shownRecords().size(), 6u);
  view->filter().remove({RecordFacetKind::network, "tcp"});
  view->filter().add({RecordFacetKind::network, "udp"});
  coreSettle();
  EXPECT_TRUE(view->shownRecords().empty());
  view->filter().remove({RecordFacetKind::network, "udp"});
  view->filter().remove({RecordFacetKind::rule, "Match"});
  coreSettle();
  EXPECT_EQ(view->shownRecords().size(), 6u);
  view->filter().setGrouping(RecordGrouping::host);
  coreSettle();
  EXPECT_TRUE(view->shownRecords().empty()) << "groups start folded";
  view->toggleGroup(QStringLiteral("localhost"));
  EXPECT_EQ(view->shownRecords().size(), 3u);
  host.shoot("requests_grouped_1280_light");
  view->filter().setGrouping(std::nullopt);
  coreSettle();

  // Sorting by a column and a resized column that a new page finds again.
  // Unsorted, the newest (by name) heads the list; sorted by target, the addresses come first.
  view->frame()->pressHeader("target");
  coreSettle();
  ASSERT_TRUE(view->frame()->sort());
  EXPECT_EQ(view->shownRecords().front().metadata->host, "127.0.0.1");
  EXPECT_EQ(view->shownRecords().back().metadata->host, "localhost");
  auto* resizer = view->frame()->header()->resizer();
  const double widened = view->frame()->table()->widths[1] + 30;
  resizer->onResize(1, 30);
  resizer->onResizeEnd();
  host.shoot("requests_1280_light");
  {
    CoreTrafficHost again(true, {1280, 800});
    auto* next = again.host(new RequestsView(f.c, RequestFeed::recent, again.theme));
    EXPECT_EQ(next->frame()->table()->widths[1], widened);
    again.shoot("requests_1280_dark");
    again.resize({400, 800});
    again.shoot("requests_400_dark");
  }

  // DNS: the core resolved "localhost" for the named clients, newest first.
  CoreTrafficHost dnsHost(false, {1280, 800});
  auto* dns = dnsHost.host(new DnsQueriesView(f.c, dnsHost.theme));
  ASSERT_TRUE(spinUntil([&] { return !dns->shownRecords().isEmpty(); }));
  EXPECT_EQ(dns->shownRecords().front().domain, "localhost");
  const int before = dns->shownRecords().size();
  clients.push_back(std::make_unique<ProxiedClient>(f.rig.mixed, byName, "/late"));
  ASSERT_TRUE(spinUntil([&] { return dns->shownRecords().size() == before + 1; }, 10000));
  EXPECT_GE(dns->shownRecords().front().time, dns->shownRecords().back().time);
  dnsHost.shoot("dns_1280_light");
  dnsHost.resize({400, 800});
  dnsHost.shoot("dns_400_light");
  // "Clear DNS cache" reaches the core and is answered.
  test::runSync(dns->clearDnsCache());
  EXPECT_TRUE(f.rigCore.answered.contains(CoreMethod::dnsClearCache));
}

namespace {

QStringList sheetTexts(const QWidget* root) {
  QStringList out;
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    if (const auto* t = dynamic_cast<const orvia::EmojiText*>(w); t && w->isVisibleTo(root)) out << t->text();
  }
  return out;
}

}  // namespace

// The sheet over the application's own lookup against local stand-in services: the type and
// level read from a real answer; the services failing list each one; hide-IP masks the address.
TEST(TrafficOverTheCore, ipQualitySheetReadsTheServicesAndListsTheirFailures) {
  std::atomic<bool> failing{false};
  test::LocalServer server;
  server.on().Get("/json", [&](const httplib::Request&, httplib::Response& res) {
    if (failing) {
      res.status = 500;
      return;
    }
    res.set_content(R"({"ip":"203.0.113.7","type":"hosting","aso":"Example Cloud","asn":"AS13335 Example"})", "application/json");
  });
  server.start();
  Request client;
  IpQualityEndpoints endpoints;
  for (auto& b : endpoints.base) b = server.url(QString());
  auto lookup = std::make_shared<const state::IpQualityLookup>([&](QString ip, CancelToken cancel) {
    return lookupIpQuality(client.generalClient(), std::move(ip), std::move(cancel), endpoints);
  });
  QTemporaryDir dir;
  Database db{dir.filePath("database.sqlite")};
  state::Container c(std::vector<state::Override>{state::databaseProvider.overrideWithValue(&db),
                                                  state::ipQualityLookupProvider.overrideWithValue(lookup)});
  AppLocalizations::load(Locale{QStringLiteral("en")});
  for (const bool dark : {false, true}) {
    for (const int width : {1280, 400}) {
      CoreTrafficHost host(dark, {width, 800});
      auto* sheet = host.host(new IpQualitySheet(c, QStringLiteral("203.0.113.7"), host.theme));
      ASSERT_TRUE(spinUntil([&] { return sheetTexts(sheet).contains("Data center"); })) << sheetTexts(sheet).join('|').toStdString();
      EXPECT_TRUE(sheetTexts(sheet).contains("203.0.113.7"));
      host.shoot(QStringLiteral("ip_quality_%1_%2").arg(width).arg(dark ? "dark" : "light"));
    }
  }
  CoreTrafficHost host(false, {1280, 800});
  auto* sheet = host.host(new IpQualitySheet(c, QStringLiteral("203.0.113.7"), host.theme));
  ASSERT_TRUE(spinUntil([&] { return sheetTexts(sheet).contains("Data center"); }));
  c.notifier(state::appSettingProvider).update([](AppSettingProps p) {
    p.hideIp = true;
    return p;
  });
  coreSettle();
  EXPECT_FALSE(sheetTexts(sheet).contains("203.0.113.7"));
  EXPECT_TRUE(sheetTexts(sheet).contains("*****"));

  // Another address while every service fails: the failure list names them.
  failing = true;
  CoreTrafficHost failed(true, {400, 800});
  auto* none = failed.host(new IpQualitySheet(c, QStringLiteral("198.51.100.4"), failed.theme));
  ASSERT_TRUE(spinUntil([&] { return sheetTexts(none).contains("Couldn't determine the IP type"); }, 30000))
      << sheetTexts(none).join('|').toStdString();
  EXPECT_EQ(sheetTexts(none).count("Check failed"), 6) << "one row per service: " << sheetTexts(none).join('|').toStdString();
  failed.shoot("ip_quality_failed_400_dark");
}

// Copying captured traffic in the application's frame: the first copy of a run asks the
// private-data question (a refusal copies nothing and asks again next time); once confirmed,
// every copy only shows the "Copied successfully" banner.
TEST(TrafficOverTheCore, theFirstCopyOfCapturedTrafficAsksOnceThenConfirms) {
  AppLocalizations::load(Locale{QStringLiteral("en")});
  resetPrivateDataWarning();
  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))});
  config.followPlatformBrightness = false;
  config.themeMode = orvia::ThemeMode::light;
  QPointer<QWidget> page;
  config.home = [&](QWidget* parent) { return page = new QWidget(parent); };
  auto app = std::make_unique<orvia::OrviaApp>(config);
  test::installComponentTexts(app.get());
  app->resize(1280, 800);
  app->show();
  ASSERT_TRUE(spinUntil([&] { return page && page->isVisible(); }));
  // The open question's buttons by their labels (none while no question is shown).
  // The kit's button has no meta-object of its own (findChildren would hand out every widget
  // as one): each widget is cast.
  const auto button = [&](const QString& label) -> orvia::AlertActionButton* {
    for (QWidget* w : app->findChildren<QWidget*>()) {
      auto* b = dynamic_cast<orvia::AlertActionButton*>(w);
      if (b && b->isVisible() && b->label() == label) return b;
    }
    return nullptr;
  };
  const auto asking = [&] { return button(QStringLiteral("Copy")) != nullptr; };
  const auto banners = [&] {
    QStringList out;
    for (const auto& e : app->bannerHost()->entries()) out << e.message.text;
    for (const auto& m : app->bannerHost()->queue()) out << m.text;
    return out;
  };
  const auto copy = [&](const QString& text) {
    auto done = std::make_shared<std::optional<bool>>();
    [](QPointer<QWidget> context, QString t, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
      *out = co_await copyCapturedText(context, t);
    }(page, text, done);
    return done;
  };

  // Refused: nothing copied, nothing confirmed.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  auto refused = copy(QStringLiteral("127.0.0.1:8080"));
  ASSERT_TRUE(spinUntil(asking, 5000)) << "the first copy asks";
  ASSERT_NE(button(QStringLiteral("Cancel")), nullptr);
  QTest::mouseClick(button(QStringLiteral("Cancel")), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return refused->has_value(); }, 5000));
  EXPECT_FALSE(**refused);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_FALSE(banners().contains(QStringLiteral("Copied successfully")));

  // Confirmed: copied with the banner; the next copy does not ask again.
  auto first = copy(QStringLiteral("127.0.0.1:8080"));
  ASSERT_TRUE(spinUntil(asking, 5000)) << "a refusal asks again";
  QTest::mouseClick(button(QStringLiteral("Copy")), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return first->has_value() && !asking(); }, 5000));
  EXPECT_TRUE(**first);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("127.0.0.1:8080"));
  EXPECT_TRUE(banners().contains(QStringLiteral("Copied successfully")));
  auto second = copy(QStringLiteral("localhost"));
  ASSERT_TRUE(spinUntil([&] { return second->has_value(); }, 5000));
  EXPECT_TRUE(**second);
  EXPECT_FALSE(asking()) << "asked once per run";
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("localhost"));
  resetPrivateDataWarning();
}
