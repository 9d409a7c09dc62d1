#pragma once
// The development core for screen tests: started over the application's pipe transport with
// its mixed port listening, a local HTTP origin and proxied clients to make real traffic, the
// application's core interface over it (counting what the core answered), the core's events
// into the application's lists, and a themed host that pictures what it holds.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "components/components_test_support.h"
#include "core/core_controller.h"
#include "core/core_events.h"
#include "core/core_handler.h"
#include "core/core_rpc_client.h"
#include "core/sealed_data.h"
#include "database/database.h"
#include "kelvo_api/kelvo_lib.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/collections/profiles.h"
#include "state/providers/route_tracker.h"
#include "state/providers/runtime_providers.h"
#include "support/test_support.h"

namespace veldra::coretest {

inline void coreSettle(int turns = 5) {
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
  QByteArray said_;  // what the core wrote on its error stream so far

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
  // The outbound mode the core last told on its error stream; empty before it told one.
  QString toldMode() {
    said_ += core.readAllStandardError();
    const QByteArray marker = "outbound mode: ";
    const qsizetype at = said_.lastIndexOf(marker);
    if (at < 0) return {};
    const qsizetype end = said_.indexOf('\n', at);
    if (end < 0) return {};
    return QString::fromUtf8(said_.mid(at + marker.size(), end - at - marker.size()));
  }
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

}  // namespace veldra::coretest
