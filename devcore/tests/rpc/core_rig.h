#pragma once
// Drives a VELDRACore process over the application's own pipe transport and RPC client,
// plus a small local HTTP server for the core's downloads and probes.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

#include "core/core_rpc_client.h"
#include "core/sealed_data.h"
#include "kelvo_api/kelvo_lib.h"
#include "support/test_support.h"

namespace veldra::devtest {

using veldra::test::spinUntil;

// Answers by path: status, extra header lines and body; a path marked silent is read and
// never answered. Keep-alive, request bodies by Content-Length.
class LocalHttp {
 public:
  struct Route {
    int status = 200;
    QByteArray headers;  // "Name: value\r\n" lines
    QByteArray body;
    bool silent = false;
    QByteArray raw;  // when set, the whole answer as it goes on the wire
  };
  LocalHttp() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (auto* socket = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          *buffer += socket->readAll();
          for (;;) {
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = buffer->left(end);
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n')) {
              if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer->size() < end + 4 + length) return;
            const QByteArray body = buffer->mid(end + 4, length);
            buffer->remove(0, end + 4 + length);
            QByteArray path = head.split(' ').value(1);
            if (path.startsWith("http://")) path = path.mid(path.indexOf('/', 7));  // forward-proxy form
            ++hits[path];
            requests[path] = head + "\r\n\r\n" + body;
            const Route route = routes.value(path, Route{404, {}, "missing", false});
            if (route.silent) continue;
            if (!route.raw.isEmpty()) {
              socket->write(route.raw);
              continue;
            }
            socket->write("HTTP/1.1 " + QByteArray::number(route.status) + " X\r\nContent-Length: " +
                          QByteArray::number(route.body.size()) + "\r\n" + route.headers + "\r\n" + route.body);
          }
        });
      }
    });
  }
  QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path); }
  QHash<QByteArray, Route> routes;
  QHash<QByteArray, int> hits;
  QHash<QByteArray, QByteArray> requests;  // path -> the last request as received

 private:
  QTcpServer server_;
};

struct Events : CoreEventListener {
  QStringList loaded;
  QList<Delay> delays;
  void onLoaded(const QString& name) override { loaded << name; }
  void onDelay(const Delay& d) override { delays << d; }
  void onRouteChanged(const RouteSnapshot& snapshot) override { routes << snapshot; }
  QList<RouteSnapshot> routes;
};

struct CoreRig {
  QTemporaryDir home;
  QByteArray key = QByteArray(32, '\0');
  DesktopCoreTransportBinding binding{std::make_unique<IpcCoreTransport>(
      "\\\\.\\pipe\\CorvaneCore_" + QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(32, '0'))};
  std::shared_ptr<SpilledResults> spill;
  QProcess core;
  std::unique_ptr<CoreRpcClient> client;
  CoreEventManager eventManager;
  Events events;
  Subscription listening;

  // `initialise` false leaves the core waiting for "core.init".
  explicit CoreRig(QStringList switches = {}, bool initialise = true) {
    if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    for (int i = 0; i < 32; ++i) key[i] = char(i * 5 + 3);
    const QByteArray k = key;
    spill = std::make_shared<SpilledResults>(home.path(), [k] { return std::optional<QByteArray>(k); });
    test::runSync(binding.open());
    client = std::make_unique<CoreRpcClient>(binding, spill, &eventManager);
    listening = eventManager.listen(events);
    switches.prepend(binding.transport().address());
    core.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    core.start(VELDRA_OUT_DIR "/VELDRACore", switches);
    EXPECT_TRUE(core.waitForStarted(5000));
    binding.setExpectedPeerPid(core.processId());
    TransportConnectionWaiter waiter(binding.events());
    test::runSync(waiter.future());
    if (initialise) init();
  }
  void init() {
    call(CoreMethod::coreInit, {{"home-dir", home.path().toStdString()},
                                {"version", 1},
                                {"config-encryption-key", key.toBase64().toStdString()}});
  }
  ~CoreRig() {
    listening.reset();
    test::runSync(client->close());
    core.kill();
    core.waitForFinished(5000);
    test::runSync(binding.close());
  }
  Json call(CoreMethod m, Json args = nullptr) {
    return test::runSync(client->invoke(std::move(args), m, Millis(15000)));
  }
  // The error code of a call that must fail ("" when it succeeded).
  QString failure(CoreMethod m, Json args = nullptr) {
    try {
      call(m, std::move(args));
    } catch (const CoreMethodException& e) {
      return e.code();
    }
    return {};
  }
  void write(const QString& relative, const QByteArray& bytes, bool sealed = false) {
    QDir(home.path()).mkpath(QFileInfo(home.filePath(relative)).path());
    QFile f(home.filePath(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sealed ? sealData(bytes, key) : bytes);
  }
  // Seals `yaml` as "config.yaml" and sets it up.
  void setup(const QByteArray& yaml, Json options = Json::object()) {
    write("config.yaml", yaml, true);
    call(CoreMethod::configSetup, {{"selected-map", Json::object()}, {"options", std::move(options)}});
  }
};

// A loopback port that nothing listens on (taken and given back at once).
inline quint16 closedPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

}  // namespace veldra::devtest
