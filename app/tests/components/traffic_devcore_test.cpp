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
using test::spinUntil;

namespace {

void coreSettle(int turns = 5) {
  for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

// "/big" streams without end (256 KiB every 40 ms) until the client goes; anything else is a
// short body on a kept-alive connection.
class TrafficOrigin {
 public:
  TrafficOrigin() {
    // Both families: "localhost" may resolve to either.
    server_.listen(QHostAddress::Any, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
          *buffer += socket->readAll();
          for (qsizetype end = buffer->indexOf("\r\n\r\n"); end >= 0; end = buffer->indexOf("\r\n\r\n")) {
            QByteArray path = buffer->left(end).split(' ').value(1);
            if (path.startsWith("http://")) path = path.mid(path.indexOf('/', 7));
            buffer->remove(0, end + 4);
            if (path == "/big") {
              socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 4000000000\r\n\r\n");
              auto* pump = new QTimer(socket);
              QObject::connect(pump, &QTimer::timeout, socket, [socket] {
                if (socket->bytesToWrite() < (1 << 20)) socket->write(QByteArray(256 << 10, 'x'));
              });
              pump->start(40);
            } else {
              socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
            }
          }
        });
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }

 private:
  QTcpServer server_;
};

// A client connection through the mixed port; what it receives is counted and dropped.
struct ProxiedClient {
  QTcpSocket socket;
  qint64 received = 0;
  ProxiedClient(quint16 mixed, const QByteArray& host, const QByteArray& path) {
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll().size(); });
    socket.connectToHost(QHostAddress::LocalHost, mixed);
    socket.waitForConnected(5000);
    socket.write("GET http://" + host + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
  }
  bool open() const { return socket.state() == QAbstractSocket::ConnectedState; }
};

// The development core over the application's pipe transport, its mixed port listening.
struct TrafficCoreRig {
  QTemporaryDir home;
  QByteArray key = QByteArray(32, '\0');
  DesktopCoreTransportBinding binding{std::make_unique<IpcCoreTransport>(
      "\\\\.\\pipe\\CorvaneCore_" + QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(32, '0'))};
  std::shared_ptr<SpilledResults> spill;
  QProcess core;
  std::unique_ptr<CoreRpcClient> client;
  CoreEventManager events;
  quint16 mixed = 0;

  TrafficCoreRig() {
    if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    for (int i = 0; i < 32; ++i) key[i] = char(i * 7 + 1);
    const QByteArray k = key;
    spill = std::make_shared<SpilledResults>(home.path(), [k] { return std::optional<QByteArray>(k); });
    test::runSync(binding.open());
    client = std::make_unique<CoreRpcClient>(binding, spill, &events);
    core.start(VELDRA_OUT_DIR "/VELDRACore", {binding.transport().address()});
    core.waitForStarted(5000);
    binding.setExpectedPeerPid(core.processId());
    call(CoreMethod::coreInit, {{"home-dir", home.path().toStdString()}, {"version", 1},
                                {"config-encryption-key", key.toBase64().toStdString()}});
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    mixed = probe.serverPort();
    probe.close();
    QFile config(home.filePath("config.yaml"));
    config.open(QIODevice::WriteOnly);
    config.write(sealData(QStringLiteral("mixed-port: %1\n").arg(mixed).toUtf8(), key));
    config.close();
    call(CoreMethod::configSetup, {{"options", Json::object()}});
    call(CoreMethod::listenerStart);
  }
  ~TrafficCoreRig() {
    test::runSync(client->close());
    core.kill();
    core.waitForFinished(5000);
    test::runSync(binding.close());
  }
  Json call(CoreMethod m, Json args = nullptr) { return test::runSync(client->invoke(std::move(args), m, Millis(10000))); }
  QStringList openIds() {
    QStringList ids;
    for (const auto& t : test::runSync(client->getConnections())) ids << t.id;
    return ids;
  }
};

// The application's core interface over the rig's client; counts what it passes on.
class TrafficRigCore : public CoreHandlerInterface {
 public:
  explicit TrafficRigCore(CoreRpcClient& client) : client_(client) {}
  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments, std::optional<Millis> timeout) override {
    Json result = co_await client_.invoke(arguments.value_or(Json()), method, timeout.value_or(Millis(10000)));
    answered << method;
    co_return result;
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> restart() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> close() override { co_return CoreLifecycleResult{}; }
  QList<CoreMethod> answered;  // calls the core answered without an error

 private:
  CoreRpcClient& client_;
};

// The core's request and DNS events into the application's lists, as the running program does.
class TrafficEventsToState : public CoreEventListener {
 public:
  explicit TrafficEventsToState(state::Container& c) : c_(c) {}
  void onRequest(const TrackerInfo& t) override { c_.notifier(state::requestsProvider).add(t); }
  void onDns(const DnsQuery& q) override { c_.notifier(state::dnsQueriesProvider).add(q); }

 private:
  state::Container& c_;
};

struct CoreTrafficHost {
  orvia::Theme* theme;
  CoreTrafficHost(bool dark, QSize size) {
    const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                 orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    theme->resize(size);
    theme->setAutoFillBackground(true);
    QPalette pal = theme->palette();
    pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
    theme->setPalette(pal);
  }
  ~CoreTrafficHost() { delete theme; }
  template <typename W>
  W* host(W* w) {
    theme->setChild(w);
    theme->show();
    coreSettle();
    return w;
  }
  void resize(QSize size) {
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    theme->resize(size);
    coreSettle();
  }
  void shoot(const QString& name) {
    QTest::qWait(400);
    coreSettle();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    theme->grab().toImage().save(dir + QStringLiteral("/traffic_core_") + name + QStringLiteral(".png"));
  }
};

QStringList ids(const RequestsView& v) {
  QStringList out;
  for (const auto& r : v.shownRecords()) out << r.id;
  return out;
}

struct TrafficCoreFixture {
  TrafficCoreRig rig;
  TrafficRigCore rigCore{*rig.client};
  CoreController controller{rigCore, CoreController::Parts{}};
  QTemporaryDir dataDir;
  Database db{dataDir.filePath("database.sqlite")};
  state::Container c{std::vector<state::Override>{state::coreHandlerProvider.overrideWithValue(&controller),
                                                  state::databaseProvider.overrideWithValue(&db)}};
  TrafficEventsToState toState{c};
  Subscription listening = rig.events.listen(toState);
  TrafficCoreFixture() {
    AppLocalizations::load(Locale{QStringLiteral("en")});
    c.notifier(state::coreStatusProvider).setState(CoreStatus::connected);
  }
};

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
  EXPECT_EQ(view->shownRecords().front().metadata.host, "localhost");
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
  EXPECT_EQ(view->shownRecords().front().metadata.host, "127.0.0.1");
  EXPECT_EQ(view->shownRecords().back().metadata.host, "localhost");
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
  const auto button = [&](const QString& label) -> orvia::AlertActionButton* {
    for (auto* b : app->findChildren<orvia::AlertActionButton*>()) {
      if (b->isVisible() && b->label() == label) return b;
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
