// The run control end to end: the development core over the pipe, a stored profile, the
// mixed port carrying a real request to a local HTTP server.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include "actions_test_support.h"
#include "core/core_launchers.h"
#include "core/core_service.h"
#include "core/pipe_server.h"
#include "kelvo_api/kelvo_lib.h"
#include "state/collections/rules.h"

using namespace veldra;
using namespace veldra::test;

namespace {

class ActionsDirectResolver : public CoreLauncherResolver {
 public:
  QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve() override {
    std::shared_ptr<CoreProcessLauncher> l = std::make_shared<DirectCoreLauncher>(QStringLiteral(VELDRA_OUT_DIR "/VELDRACore"));
    co_return l;
  }
};

// Counts the calls that reach the real core.
class CountingCore : public CoreHandlerInterface {
 public:
  explicit CountingCore(CoreService& inner) : inner_(inner) {}
  QMap<CoreMethod, int> counts;
  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments,
                                 std::optional<Millis> timeout) override {
    ++counts[method];
    co_return co_await inner_.invokeMethod(method, std::move(arguments), timeout);
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return co_await inner_.start(); }
  QCoro::Task<CoreLifecycleResult> restart() override { co_return co_await inner_.restart(); }
  QCoro::Task<CoreLifecycleResult> close() override { co_return co_await inner_.close(); }

 protected:
  QCoro::Task<QList<TrackerInfo>> invokeConnections() override {
    ++counts[CoreMethod::connectionList];
    co_return co_await inner_.getConnections();
  }

 private:
  CoreService& inner_;
};

class HelloHttp {
 public:
  explicit HelloHttp(bool keepOpen = false) {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this, keepOpen] {
      while (auto* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, keepOpen] {
          socket->readAll();
          socket->write("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nhello-from-web");
          if (!keepOpen) socket->disconnectFromHost();
        });
      }
    });
  }
  QTcpServer server;
};

quint16 actionsFreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// curl through the proxy, run without blocking the event loop the core's pipe needs.
QString curlThrough(quint16 proxyPort, quint16 webPort) {
  QProcess curl;
  curl.start("curl", {"-s", "--max-time", "5", "-x", QStringLiteral("http://127.0.0.1:%1").arg(proxyPort),
                      QStringLiteral("http://127.0.0.1:%1/x").arg(webPort)});
  spinUntil([&] { return curl.state() == QProcess::NotRunning; }, 8000);
  return QString::fromUtf8(curl.readAllStandardOutput());
}

bool portOpen(quint16 port) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  const bool ok = s.waitForConnected(1000);
  s.abort();
  return ok;
}

struct DevCoreRig {
  CoreEventManager events;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<CountingCore> counting;
  std::unique_ptr<ActionsRig> rig;

  DevCoreRig() {
    if (!kelvo::isKelvoLibInitialized()) runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    const QString address = QString::fromLatin1(kPipeNamePrefix) + randomPipeId();
    auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
        std::make_shared<ActionsDirectResolver>(),
        [address] { return std::make_unique<IpcCoreTransport>(address, nativePipeBind()); });
    // The spill folder is read with the same key the rig hands the core.
    auto keyHolder = std::make_shared<std::optional<QByteArray>>(QByteArray(32, '\x21'));
    auto spill = std::make_shared<SpilledResults>(QDir::tempPath(), [keyHolder] { return *keyHolder; });
    service = std::make_unique<CoreService>(std::move(lifecycle), spill, events);
    counting = std::make_unique<CountingCore>(*service);
    rig = std::make_unique<ActionsRig>(std::vector<Override>{}, counting.get());
    rig->c().notifier(versionProvider).setState(1);
    runSync(rig->c().notifier(coreActionProvider).startCore());
  }
  ~DevCoreRig() {
    rig.reset();
    try {
      runSync(service->close());
    } catch (...) {
    }
  }
  int calls(CoreMethod m) const { return counting->counts.value(m); }
};

}  // namespace

TEST(ActionsEndToEnd, StoredProfileRunsThroughTheMixedPortAndStops) {
  DevCoreRig dev;
  ActionsRig& rig = *dev.rig;
  ASSERT_EQ(rig.c().read(coreStatusProvider), CoreStatus::connected) << rig.banners.join("; ").toStdString();
  rig.c().notifier(initProvider).setState(true);

  // A stored profile file, as a download would have left it.
  Profile profile = Profile::normal(QStringLiteral("local"));
  profile.type = ProfileType::file;
  const quint16 mixed = actionsFreePort();
  const QString file = runSync(rig.paths->getProfilePath(QString::number(profile.id)));
  QDir().mkpath(QFileInfo(file).path());
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QStringLiteral("mixed-port: %1\nproxies: []\nproxy-groups: []\nrules:\n  - MATCH,DIRECT\n").arg(mixed).toUtf8());
  out.close();
  rig.c().notifier(profilesProvider).put(profile);
  spinUntil([&] { return rig.c().notifier(profilesProvider).pendingWrites() == 0; });
  rig.c().notifier(currentProfileIdProvider).setState(profile.id);
  PatchClashConfig patch;
  patch.mixedPort = mixed;
  rig.c().notifier(patchClashConfigProvider).setState(patch);

  ASSERT_TRUE(runSync(rig.setup().applyProfile())) << rig.banners.join("; ").toStdString();
  EXPECT_EQ(dev.calls(CoreMethod::profileBase), 1);
  EXPECT_EQ(dev.calls(CoreMethod::configSetup), 1);
  EXPECT_FALSE(QFile::exists(rig.configFile()));  // a profile with a base is sent by path

  ASSERT_TRUE(runSync(rig.setup().setRunning(true)));
  ASSERT_TRUE(portOpen(mixed));
  HelloHttp web;
  EXPECT_EQ(curlThrough(mixed, web.server.serverPort()), QStringLiteral("hello-from-web"));

  // A request whose connection stays open shows up in the core's connections with its traffic.
  HelloHttp held(true);
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, mixed);
  ASSERT_TRUE(client.waitForConnected(2000));
  const quint16 heldPort = held.server.serverPort();
  client.write(QStringLiteral("GET http://127.0.0.1:%1/y HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n\r\n").arg(heldPort).toUtf8());
  QByteArray reply;
  ASSERT_TRUE(spinUntil([&] {
    reply += client.readAll();
    return reply.contains("hello-from-web");
  }));
  const QList<TrackerInfo> connections = runSync(dev.counting->getConnections());
  std::optional<TrackerInfo> found;
  for (const auto& t : connections) {
    if (t.metadata.destinationPort == QString::number(heldPort)) found = t;
  }
  ASSERT_TRUE(found.has_value());
  EXPECT_GT(found->download, 0);
  EXPECT_GT(found->upload, 0);
  runSync(rig.c().notifier(commonActionProvider).updateTraffic());
  const Traffic total = rig.c().read(totalTrafficProvider);
  EXPECT_GT(total.down, 0);
  EXPECT_GT(total.up, 0);
  client.abort();
  EXPECT_TRUE(rig.c().read(runTimeProvider).has_value());

  ASSERT_TRUE(runSync(rig.setup().setRunning(false)));
  EXPECT_FALSE(portOpen(mixed));
  EXPECT_FALSE(rig.c().read(runTimeProvider).has_value());
  EXPECT_EQ(rig.c().read(totalTrafficProvider), Traffic{});
}

TEST(ActionsEndToEnd, BusyMixedPortRetriesOnAFreePort) {
  DevCoreRig dev;
  ActionsRig& rig = *dev.rig;
  rig.c().notifier(initProvider).setState(true);
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
  const quint16 busy = squatter.serverPort();
  Profile profile = Profile::normal(QStringLiteral("busy"));
  profile.type = ProfileType::file;
  const QString file = runSync(rig.paths->getProfilePath(QString::number(profile.id)));
  QDir().mkpath(QFileInfo(file).path());
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QStringLiteral("mixed-port: %1\nrules:\n  - MATCH,DIRECT\n").arg(busy).toUtf8());
  out.close();
  rig.c().notifier(profilesProvider).put(profile);
  spinUntil([&] { return rig.c().notifier(profilesProvider).pendingWrites() == 0; });
  rig.c().notifier(currentProfileIdProvider).setState(profile.id);
  PatchClashConfig patch;
  patch.mixedPort = busy;
  rig.c().notifier(patchClashConfigProvider).setState(patch);

  ASSERT_TRUE(runSync(rig.setup().setRunning(true, true))) << rig.banners.join("; ").toStdString();
  const qint64 moved = rig.c().read(patchClashConfigProvider).mixedPort;
  EXPECT_NE(moved, busy);
  EXPECT_EQ(dev.calls(CoreMethod::configUpdate), 1);
  EXPECT_EQ(dev.calls(CoreMethod::listenerStart), 2);
  ASSERT_TRUE(portOpen(quint16(moved)));
  HelloHttp web;
  EXPECT_EQ(curlThrough(quint16(moved), web.server.serverPort()), QStringLiteral("hello-from-web"));
  ASSERT_TRUE(runSync(rig.setup().setRunning(false)));
  EXPECT_FALSE(portOpen(quint16(moved)));
}

TEST(ActionsEndToEnd, UnchangedResetupWritesNothingAndAChangedRuleSetsUpOnce) {
  DevCoreRig dev;
  ActionsRig& rig = *dev.rig;
  const Profile profile = rig.addCustomProfile();
  (void)runSync(rig.db->rulesDao().putRule(toCompanion(Rule::parse("DOMAIN,a.example,DIRECT")), profile.id));
  ASSERT_TRUE(runSync(rig.setup().applyProfile())) << rig.banners.join("; ").toStdString();
  ASSERT_EQ(dev.calls(CoreMethod::configSetup), 1);
  const QByteArray sealed = rig.configBytes();
  ASSERT_TRUE(LocalConfigEncryption::isEncrypted(sealed));

  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  EXPECT_EQ(dev.calls(CoreMethod::configSetup), 1);
  EXPECT_EQ(rig.configBytes(), sealed);

  (void)runSync(rig.db->rulesDao().putRule(toCompanion(Rule::parse("DOMAIN,b.example,REJECT")), profile.id));
  EXPECT_FALSE(runSync(rig.setup().inputsApplied()));
  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  EXPECT_EQ(dev.calls(CoreMethod::configSetup), 2);
  EXPECT_NE(rig.configBytes(), sealed);
}

// An added rule (as the added rules screen saves it) comes before the profile's own rules in
// the running core: a request under its host name is routed by it, another by the profile.
TEST(ActionsEndToEnd, AddedRuleRoutesTheRunningCoresConnections) {
  DevCoreRig dev;
  ActionsRig& rig = *dev.rig;
  ASSERT_EQ(rig.c().read(coreStatusProvider), CoreStatus::connected) << rig.banners.join("; ").toStdString();
  rig.c().notifier(initProvider).setState(true);
  Profile profile = Profile::normal(QStringLiteral("standard"));
  profile.type = ProfileType::file;
  const quint16 mixed = actionsFreePort();
  const QString file = runSync(rig.paths->getProfilePath(QString::number(profile.id)));
  QDir().mkpath(QFileInfo(file).path());
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QStringLiteral("mixed-port: %1\nrules:\n  - DOMAIN-KEYWORD,local,DIRECT\n  - MATCH,DIRECT\n").arg(mixed).toUtf8());
  out.close();
  rig.c().notifier(profilesProvider).put(profile);
  spinUntil([&] { return rig.c().notifier(profilesProvider).pendingWrites() == 0; });
  rig.c().notifier(currentProfileIdProvider).setState(profile.id);
  PatchClashConfig patch;
  patch.mixedPort = mixed;
  rig.c().notifier(patchClashConfigProvider).setState(patch);

  // Listened, so that the notifier awaited below is not disposed at the next turn.
  Subscription keepRules = rig.c().listen(state::globalRulesProvider, [](const auto&, const auto&) {});
  auto& added = rig.c().notifier(state::globalRulesProvider);
  added.put(Rule::parse(QStringLiteral("DOMAIN-SUFFIX,localhost,DIRECT")));
  added.put(Rule::parse(QStringLiteral("IP-CIDR,127.0.0.0/8,DIRECT,no-resolve")));
  ASSERT_TRUE(spinUntil([&] { return added.pendingWrites() == 0; }));

  ASSERT_TRUE(runSync(rig.setup().applyProfile())) << rig.banners.join("; ").toStdString();
  ASSERT_TRUE(runSync(rig.setup().setRunning(true)));
  HelloHttp web(true);
  const quint16 webPort = web.server.serverPort();
  // Each request's connection stays open so that the core still lists it.
  std::vector<std::unique_ptr<QTcpSocket>> clients;
  for (const QString& host : {QStringLiteral("localhost"), QStringLiteral("127.0.0.1")}) {
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, mixed);
    ASSERT_TRUE(client->waitForConnected(2000));
    client->write(QStringLiteral("GET http://%1:%2/ HTTP/1.1\r\nHost: %1:%2\r\n\r\n").arg(host).arg(webPort).toUtf8());
    QByteArray reply;
    ASSERT_TRUE(spinUntil([&] {
      reply += client->readAll();
      return reply.contains("hello-from-web");
    })) << host.toStdString();
    clients.push_back(std::move(client));
  }
  QHash<QString, QString> ruleOf;
  for (const auto& t : runSync(dev.counting->getConnections())) {
    if (t.metadata.destinationPort == QString::number(webPort)) ruleOf[t.metadata.host] = t.ruleText();
  }
  // The profile's own keyword rule would match "localhost" too: the added rule comes first.
  EXPECT_EQ(ruleOf.value(QStringLiteral("localhost")), QStringLiteral("DOMAIN-SUFFIX(localhost)"));
  EXPECT_EQ(ruleOf.value(QStringLiteral("127.0.0.1")), QStringLiteral("IP-CIDR(127.0.0.0/8)"));
  clients.clear();
  ASSERT_TRUE(runSync(rig.setup().setRunning(false)));
}
