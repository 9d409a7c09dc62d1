// The run control end to end: the development core over the pipe, a stored profile, the
// mixed port carrying a real request to a local HTTP server.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "actions_test_support.h"
#include "dev_core_rig.h"
#include "core/core_launchers.h"
#include "core/core_service.h"
#include "core/pipe_server.h"
#include "kelvo_api/kelvo_lib.h"
#include "state/collections/rules.h"

using namespace veldra;
using namespace veldra::test;

namespace {

// A web server on a port the system picks, giving the same answer to whatever arrives. It lives on
// the test's event loop, so it answers only while the test spins that loop. With keepOpen the
// connection stays up after the answer.
class HelloHttp {
 public:
  explicit HelloHttp(bool keepOpen = false) {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this, keepOpen] {
      // Empties the queue, so connections that arrive together are all served.
      while (auto* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, keepOpen] {
          socket->readAll();
          // Content-Length is the 14 bytes of "hello-from-web"; with it a client knows the answer
          // is complete even when the connection stays open.
          socket->write("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nhello-from-web");
          if (!keepOpen) socket->disconnectFromHost();
        });
      }
    });
  }
  QTcpServer server;
};

// Port 0 lets the system choose; the probe closes at return, which frees the number for the core
// to listen on.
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
  // The 8 seconds outlast curl's own limit of 5, so a stuck request ends as a curl failure with
  // empty output, and the caller's comparison reports it.
  spinUntil([&] { return curl.state() == QProcess::NotRunning; }, 8000);
  return QString::fromUtf8(curl.readAllStandardOutput());
}

// Waits up to a second for a plain connection and drops it at once, without sending a request.
bool portOpen(quint16 port) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  const bool ok = s.waitForConnected(1000);
  s.abort();
  return ok;
}

}  // namespace

// Takes one profile through its whole run: stored, applied, started, used by two requests and
// stopped. The later checks build on the state the earlier steps leave.
TEST(ActionsEndToEnd, StoredProfileRunsThroughTheMixedPortAndStops) {
  DevCoreRig dev;
  ActionsRig& rig = *dev.rig;
  ASSERT_EQ(rig.c().read(coreStatusProvider), CoreStatus::connected) << rig.banners.join("; ").toStdString();
  rig.c().notifier(initProvider).setState(true);

  // A stored profile file, as a download would have left it.
  Profile profile = Profile::normal(QStringLiteral("local"));
  profile.type = ProfileType::file;
  // The same port goes into the profile file and into the patch below, so both sources of the
  // setting agree.
  const quint16 mixed = actionsFreePort();
  const QString file = runSync(rig.paths->getProfilePath(QString::number(profile.id)));
  QDir().mkpath(QFileInfo(file).path());
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QStringLiteral("mixed-port: %1\nproxies: []\nproxy-groups: []\nrules:\n  - MATCH,DIRECT\n").arg(mixed).toUtf8());
  out.close();
  rig.c().notifier(profilesProvider).put(profile);
  // put() leaves its database write pending; the loop must turn until it is done, before the
  // profile is made current.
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
  // A client asks an HTTP proxy with the full URL in the request line. The single arg() fills both
  // places of %1.
  client.write(QStringLiteral("GET http://127.0.0.1:%1/y HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n\r\n").arg(heldPort).toUtf8());
  QByteArray reply;
  ASSERT_TRUE(spinUntil([&] {
    // The answer may come in pieces, so they are gathered until the body's text is there.
    reply += client.readAll();
    return reply.contains("hello-from-web");
  }));
  const QList<TrackerInfo> connections = runSync(dev.counting->getConnections());
  std::optional<TrackerInfo> found;
  for (const auto& t : connections) {
    // The held server's port is its own, so it tells this connection from the one curl made to the
    // other server.
    if (t.metadata->destinationPort == QString::number(heldPort)) found = t;
  }
  ASSERT_TRUE(found.has_value());
  EXPECT_GT(found->download, 0);
  EXPECT_GT(found->upload, 0);
  // Run before totalTrafficProvider is read, so that the provider holds the core's current
  // counters.
  runSync(rig.c().notifier(commonActionProvider).updateTraffic());
  const Traffic total = rig.c().read(totalTrafficProvider);
  EXPECT_GT(total.down, 0);
  EXPECT_GT(total.up, 0);
  client.abort();
  EXPECT_TRUE(rig.c().read(runTimeProvider).has_value());

  ASSERT_TRUE(runSync(rig.setup().setRunning(false)));
  EXPECT_FALSE(portOpen(mixed));
  // The run time has a value only between start and stop, and the totals go back to zero with it.
  EXPECT_FALSE(rig.c().read(runTimeProvider).has_value());
  EXPECT_EQ(rig.c().read(totalTrafficProvider), Traffic{});
}

// The core start absorbs a core the system cannot start: the status ends disconnected and one
// banner gives the failure's text form.
TEST(ActionsEndToEnd, ACoreThatCannotStartEndsDisconnectedWithOneBanner) {
  // The folder is new and empty, so the core's path names no file and the start must fail.
  QTemporaryDir folder;
  DevCoreRig dev(folder.filePath(QStringLiteral("VELDRACore")));
  ActionsRig& rig = *dev.rig;
  EXPECT_EQ(rig.c().read(coreStatusProvider), CoreStatus::disconnected);
  // The condition is never true, so this spins for the full 200 ms and gives a second banner time
  // to show before they are counted.
  spinUntil([] { return false; }, 200);
  ASSERT_EQ(rig.banners.size(), 1) << rig.banners.join("; ").toStdString();
  EXPECT_TRUE(rig.banners[0].startsWith(QStringLiteral("DesktopCoreFailure(start_failed, DesktopCorePhase.starting")))
      << rig.banners[0].toStdString();
  EXPECT_TRUE(rig.banners[0].contains(QStringLiteral("Core could not be started: "))) << rig.banners[0].toStdString();
}

// A start on an occupied port must move the mixed port, store the new number and run there. The
// squatter keeps its port to the end of the test, so the first attempt cannot succeed.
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
  // The file and the patch both name the busy port, so neither offers the core a free one.
  out.write(QStringLiteral("mixed-port: %1\nrules:\n  - MATCH,DIRECT\n").arg(busy).toUtf8());
  out.close();
  rig.c().notifier(profilesProvider).put(profile);
  spinUntil([&] { return rig.c().notifier(profilesProvider).pendingWrites() == 0; });
  rig.c().notifier(currentProfileIdProvider).setState(profile.id);
  PatchClashConfig patch;
  patch.mixedPort = busy;
  rig.c().notifier(patchClashConfigProvider).setState(patch);

  ASSERT_TRUE(runSync(rig.setup().setRunning(true, true))) << rig.banners.join("; ").toStdString();
  // Read back from the settings: the new port must be stored there, not just used by the core.
  const qint64 moved = rig.c().read(patchClashConfigProvider).mixedPort;
  EXPECT_NE(moved, busy);
  EXPECT_EQ(dev.calls(CoreMethod::configUpdate), 1);
  // The first start meets the busy port, one config update moves it, and the second start
  // succeeds.
  EXPECT_EQ(dev.calls(CoreMethod::listenerStart), 2);
  ASSERT_TRUE(portOpen(quint16(moved)));
  HelloHttp web;
  EXPECT_EQ(curlThrough(quint16(moved), web.server.serverPort()), QStringLiteral("hello-from-web"));
  ASSERT_TRUE(runSync(rig.setup().setRunning(false)));
  EXPECT_FALSE(portOpen(quint16(moved)));
}

// Applying a profile again must cost nothing while its inputs are the same, and exactly one setup
// after a rule changes. The setup count and the bytes of the sealed file show both.
TEST(ActionsEndToEnd, UnchangedResetupWritesNothingAndAChangedRuleSetsUpOnce) {
  DevCoreRig dev;
  ActionsRig& rig = *dev.rig;
  const Profile profile = rig.addCustomProfile();
  (void)runSync(rig.db->rulesDao().putRule(toCompanion(Rule::parse("DOMAIN,a.example,DIRECT")), profile.id));
  ASSERT_TRUE(runSync(rig.setup().applyProfile())) << rig.banners.join("; ").toStdString();
  ASSERT_EQ(dev.calls(CoreMethod::configSetup), 1);
  // Kept as the reference for the comparisons after the later applies.
  const QByteArray sealed = rig.configBytes();
  ASSERT_TRUE(LocalConfigEncryption::isEncrypted(sealed));

  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  EXPECT_EQ(dev.calls(CoreMethod::configSetup), 1);
  EXPECT_EQ(rig.configBytes(), sealed);

  (void)runSync(rig.db->rulesDao().putRule(toCompanion(Rule::parse("DOMAIN,b.example,REJECT")), profile.id));
  // The new rule is stored but not applied yet, so the inputs no longer match those of the last
  // setup.
  EXPECT_FALSE(runSync(rig.setup().inputsApplied()));
  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  // Two applies after one change raise the count from 1 to 2, not to 3: the second finds nothing
  // new.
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
  // no-resolve keeps this rule from looking up host names, so of the two added rules only the
  // suffix one can match "localhost", whichever stands first.
  added.put(Rule::parse(QStringLiteral("IP-CIDR,127.0.0.0/8,DIRECT,no-resolve")));
  // The added rules must be stored before the profile is applied.
  ASSERT_TRUE(spinUntil([&] { return added.pendingWrites() == 0; }));

  ASSERT_TRUE(runSync(rig.setup().applyProfile())) << rig.banners.join("; ").toStdString();
  ASSERT_TRUE(runSync(rig.setup().setRunning(true)));
  HelloHttp web(true);
  const quint16 webPort = web.server.serverPort();
  // Each request's connection stays open so that the core still lists it.
  std::vector<std::unique_ptr<QTcpSocket>> clients;
  // Both hosts lead to the same server: its port picks out the test's connections, and the host
  // tells them apart.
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
    // The vector takes the socket over; left in the loop's variable, it would be destroyed and
    // disconnected at the end of this round.
    clients.push_back(std::move(client));
  }
  // A host the core did not list has no entry, and value() then gives an empty text that fails the
  // comparison.
  QHash<QString, QString> ruleOf;
  for (const auto& t : runSync(dev.counting->getConnections())) {
    if (t.metadata->destinationPort == QString::number(webPort)) ruleOf[t.metadata->host] = t.ruleText();
  }
  // The profile's own keyword rule would match "localhost" too: the added rule comes first.
  EXPECT_EQ(ruleOf.value(QStringLiteral("localhost")), QStringLiteral("DOMAIN-SUFFIX(localhost)"));
  EXPECT_EQ(ruleOf.value(QStringLiteral("127.0.0.1")), QStringLiteral("IP-CIDR(127.0.0.0/8)"));
  // Destroying the sockets closes the client side before the core is told to stop.
  clients.clear();
  ASSERT_TRUE(runSync(rig.setup().setRunning(false)));
}
