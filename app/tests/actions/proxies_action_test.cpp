// Proxy switching and delay tests: the bounded pool counted at a local server, results
// published in batches, cancellation, roll-back of a failed switch.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "actions/proxies_action.h"
#include "actions_test_support.h"
#include "system/error_texts.h"
#include "core/core_launchers.h"
#include "core/core_service.h"
#include "core/pipe_server.h"
#include "kelvo_api/kelvo_lib.h"
#include "state/collections/profiles.h"

using namespace veldra;
using namespace veldra::test;

namespace {

// Answers every request after a pause and counts how many wait at once.
class DelayCountingServer {
 public:
  // Listens on a free port of the loopback address. All slots run in the event loop of the thread
  // that built the server, so the counters need no lock, but requests are answered only while the
  // test spins that loop.
  explicit DelayCountingServer(int pauseMs) {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this, pauseMs] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pauseMs] {
          // readyRead can fire again for the same request when its bytes arrive in pieces. The
          // mark keeps one request from being counted twice, which would spoil both the total and
          // the number in flight.
          if (socket->property("seen").toBool()) return;
          const QByteArray head = socket->readAll();
          socket->setProperty("seen", true);
          ++requests;
          // From `GET /all HTTP/1.1` this takes `/all`; a head without a space gives an empty
          // path.
          paths << QString::fromLatin1(head.split(' ').value(1));
          ++inFlight;
          maxInFlight = std::max(maxInFlight, inFlight);
          // The socket is the timer's context, so the answer is dropped if the socket is deleted
          // during the pause. Until the answer is sent the request counts as in flight, which is
          // how overlapping tests become visible.
          QTimer::singleShot(pauseMs, socket, [this, socket] {
            --inFlight;
            socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            // Closes after the pending bytes are written, and the disconnected signal then deletes
            // the socket.
            socket->disconnectFromHost();
          });
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path); }

  QTcpServer server;
  int requests = 0;
  int inFlight = 0;
  int maxInFlight = 0;
  QStringList paths;
};

// Gives the service a launcher for the core program in the build output folder, so these tests
// need that program to be built.
class BulkDelayResolver : public CoreLauncherResolver {
 public:
  QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve() override {
    std::shared_ptr<CoreProcessLauncher> l = std::make_shared<DirectCoreLauncher>(QStringLiteral(VELDRA_OUT_DIR "/VELDRACore"));
    co_return l;
  }
};

// The development core over the pipe, with a stored profile of `count` proxies applied.
struct BulkDelayCoreRig {
  // The service gets a reference to this manager and the rig a raw pointer to the service; the
  // order of declaration keeps each alive longer than its user.
  CoreEventManager events;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<ActionsRig> rig;

  explicit BulkDelayCoreRig(int count) {
    // The library is initialised once per process, while every bulk test builds its own rig.
    if (!kelvo::isKelvoLibInitialized()) runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    // A random pipe name per rig keeps one test's core from meeting another's.
    const QString address = QString::fromLatin1(kPipeNamePrefix) + randomPipeId();
    auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
        std::make_shared<BulkDelayResolver>(),
        [address] { return std::make_unique<IpcCoreTransport>(address, nativePipeBind()); });
    // The spill reader fetches the key through a callback; the shared holder keeps the key alive
    // after this constructor has returned.
    auto keyHolder = std::make_shared<std::optional<QByteArray>>(QByteArray(32, '\x21'));
    auto spill = std::make_shared<SpilledResults>(QDir::tempPath(), [keyHolder] { return *keyHolder; });
    service = std::make_unique<CoreService>(std::move(lifecycle), spill, events);
    rig = std::make_unique<ActionsRig>(std::vector<Override>{}, service.get());
    rig->c().notifier(versionProvider).setState(1);
    runSync(rig->c().notifier(coreActionProvider).startCore());
    rig->c().notifier(initProvider).setState(true);

    Profile profile = Profile::normal(QStringLiteral("bulk"));
    profile.type = ProfileType::file;
    const QString file = runSync(rig->paths->getProfilePath(QString::number(profile.id)));
    // Opening a file for writing does not create its folder.
    QDir().mkpath(QFileInfo(file).path());
    QByteArray yaml = "proxies:\n";
    for (int i = 0; i < count; ++i) {
      // The names p0, p1 and so on must match those of bulkProxyList, because the delay tests
      // address the core's proxies by name.
      yaml += QStringLiteral("  - {name: p%1, type: socks5, server: 127.0.0.1, port: 9}\n").arg(i).toUtf8();
    }
    yaml += "proxy-groups:\n  - name: BULK\n    type: select\n    proxies: [";
    // Writes the separator before each name but the first: a count of 3 gives `p0, p1, p2`.
    for (int i = 0; i < count; ++i) yaml += (i ? ", p" : "p") + QByteArray::number(i);
    yaml += "]\nrules:\n  - MATCH,BULK\n";
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(yaml);
    out.close();
    rig->c().notifier(profilesProvider).put(profile);
    // The profile is made current only after its row is stored and its file is written and closed,
    // so nothing applies a half-made profile.
    spinUntil([&] { return rig->c().notifier(profilesProvider).pendingWrites() == 0; });
    rig->c().notifier(currentProfileIdProvider).setState(profile.id);
  }
  ~BulkDelayCoreRig() {
    // The rig works on the service through a raw pointer, so it goes first. Errors from closing
    // are swallowed, since an exception leaving a destructor would end the whole test program.
    rig.reset();
    try {
      runSync(service->close());
    } catch (...) {
    }
  }
  ProxiesAction& proxies() { return rig->c().notifier(proxiesActionProvider); }
};

std::vector<Proxy> bulkProxyList(int count) {
  std::vector<Proxy> out;
  for (int i = 0; i < count; ++i) out.push_back(Proxy{QStringLiteral("p%1").arg(i), QStringLiteral("Socks5")});
  return out;
}

// An address without any results yields an empty map and so 0.
int delaysFor(const DelayMap& map, const QString& url) { return static_cast<int>(map.value(url).size()); }

}  // namespace

TEST(ProxiesDelayBulk, FiveHundredProxiesThroughTheCoreKeepThePoolAndPublishInBatches) {
  BulkDelayCoreRig dev(500);
  ActionsRig& rig = *dev.rig;
  ASSERT_EQ(rig.c().read(coreStatusProvider), CoreStatus::connected) << rig.banners.join("; ").toStdString();
  ASSERT_TRUE(runSync(rig.setup().applyProfile())) << rig.banners.join("; ").toStdString();

  DelayCountingServer web(25);
  const QString url = web.url("/all");
  QList<qint64> publishedAt;
  QElapsedTimer elapsed;
  elapsed.start();
  // Notes the time of each publication of the delay map, in milliseconds since just before the
  // run, for the batch checks at the end.
  Subscription watch = rig.c().listen(delayDataSourceProvider, [&](const std::optional<DelayMap>&, const DelayMap&) {
    publishedAt << elapsed.elapsed();
  });
  int runningAtStart = 0;
  int queuedAtStart = 0;
  // The run goes on in the background. Its first wave has started by the time the call returns and
  // no event has been processed since, so the phases counted next are exact: a full pool running,
  // the rest queued.
  Completion<> run = Completion<>::from(dev.proxies().delayTest(bulkProxyList(500), url));
  for (auto phase : rig.c().read(pendingDelayTestsProvider)) {
    (phase == DelayTestPhase::running ? runningAtStart : queuedAtStart)++;
  }
  EXPECT_EQ(runningAtStart, kDelayTestPoolSize);
  EXPECT_EQ(queuedAtStart, 500 - kDelayTestPoolSize);
  ASSERT_TRUE(spinUntil([&] { return run.isDone(); }, 60000));
  const qint64 total = elapsed.elapsed();

  EXPECT_EQ(web.requests, 500);
  // Never more than the pool; how full it gets at the server depends on the machine's load.
  EXPECT_LE(web.maxInFlight, kDelayTestPoolSize);
  EXPECT_GT(web.maxInFlight, 1);
  const DelayMap delays = rig.c().read(delayDataSourceProvider);
  EXPECT_EQ(delaysFor(delays, url), 500);
  // A test without a result holds no value and counts as 0 here, so it fails the check just as a
  // delay of 0 would.
  for (const auto& value : delays.value(url)) EXPECT_GE(value.value_or(0), 1);
  // One publication per window at most, plus the final one.
  ASSERT_GE(publishedAt.size(), 2);
  // If a run took 1000 ms with a window of 100 ms, up to 12 publications would pass: ten windows,
  // the final one and one for rounding.
  EXPECT_LE(publishedAt.size(), total / kDelayFlushWindow.count() + 2);
  // The last gap is left out, because the final publication comes when the run ends and not when a
  // window does. With five publications, three of the four gaps are checked, each with 20 ms of
  // slack for the timer.
  for (qsizetype i = 1; i + 1 < publishedAt.size(); ++i) {
    EXPECT_GE(publishedAt[i] - publishedAt[i - 1], kDelayFlushWindow.count() - 20);
  }
  EXPECT_TRUE(rig.c().read(pendingDelayTestsProvider).isEmpty());
  EXPECT_EQ(rig.c().read(sortNumProvider), 1);
}

TEST(ProxiesDelayBulk, CancelledRunStopsWithinOneBatch) {
  BulkDelayCoreRig dev(500);
  ActionsRig& rig = *dev.rig;
  ASSERT_TRUE(runSync(rig.setup().applyProfile())) << rig.banners.join("; ").toStdString();

  DelayCountingServer web(40);
  const QString url = web.url("/cancel");
  Completion<> run = Completion<>::from(dev.proxies().delayTest(bulkProxyList(500), url));
  // Cancels in the middle of the run: enough requests have arrived to show that it is under way,
  // with most still to come.
  ASSERT_TRUE(spinUntil([&] { return web.requests >= 100; }, 30000));
  dev.proxies().cancelDelayTests();
  // Both numbers are read before the event loop runs again, so no late request or result can slip
  // in between the cancellation and the snapshot.
  const int atCancel = web.requests;
  const int publishedAtCancel = delaysFor(rig.c().read(delayDataSourceProvider), url);
  EXPECT_TRUE(rig.c().read(pendingDelayTestsProvider).isEmpty());
  ASSERT_TRUE(spinUntil([&] { return run.isDone(); }, 30000));
  // The condition is never true, so this just runs the event loop for 200 ms and gives late
  // requests time to reach the server.
  spinUntil([] { return false; }, 200);

  // Only tests already handed to the core may still arrive: at most one pool's worth.
  EXPECT_LE(web.requests - atCancel, kDelayTestPoolSize);
  EXPECT_LT(web.requests, 500);
  // Results that come in after the cancellation are discarded, even for tests the core did carry
  // out.
  EXPECT_EQ(delaysFor(rig.c().read(delayDataSourceProvider), url), publishedAtCancel);
  EXPECT_TRUE(rig.c().read(pendingDelayTestsProvider).isEmpty());
  EXPECT_EQ(dev.proxies().activeDelayJobs(), 0);
}

// ---- in process

namespace {

// Builds a selector group; `now` is the selected member and `testUrl` the group's own test
// address, both absent unless given.
Group proxiesTestGroup(const QString& name, QStringList members, std::optional<QString> now = std::nullopt,
                       std::optional<QString> testUrl = std::nullopt) {
  Group g;
  g.name = name;
  g.now = now;
  g.testUrl = testUrl;
  for (const QString& m : members) g.all.push_back(Proxy{m, QStringLiteral("Socks5")});
  return g;
}

}  // namespace

TEST(ProxiesDelayScripted, NestedGroupsSelectingOneProxyTestItOnce) {
  ActionsRig rig;
  rig.addCustomProfile();
  rig.c().notifier(groupsProvider).setState(Groups{
      proxiesTestGroup("OUTER", {"A", "B"}, std::nullopt, QStringLiteral("http://t/x")),
      proxiesTestGroup("A", {"n1", "n2"}, QStringLiteral("n1")),
      proxiesTestGroup("B", {"n1", "n3"}, QStringLiteral("n1")),
  });
  rig.scripted.answer = [](CoreMethod m, const Json& args) -> Json {
    // Echoes the name and address of the request, as the result is filed under both.
    if (m == CoreMethod::proxyTestDelay) return Json{{"name", args["proxy-name"]}, {"url", args["test-url"]}, {"value", 12}};
    return ScriptedCore::defaultAnswer(m);
  };
  ProxiesAction& proxies = rig.c().notifier(proxiesActionProvider);
  // Only OUTER is passed. Its members A and B are groups that both select n1, so the two paths end
  // in one test, sent to OUTER's address; n2 and n3 are not selected and stay untested.
  runSync(proxies.delayTestGroups({rig.c().read(groupsProvider)[0]}));
  EXPECT_EQ(rig.scripted.count(CoreMethod::proxyTestDelay), 1);
  ASSERT_FALSE(rig.scripted.calls.isEmpty());
  EXPECT_EQ(rig.scripted.calls.last().arguments["proxy-name"], "n1");
  EXPECT_EQ(rig.c().read(delayDataSourceProvider).value("http://t/x").value("n1"), std::optional<qint64>(12));
}

TEST(ProxiesDelayScripted, LostCoreSkipsTheRestAndStoresNoDelayForThem) {
  ActionsRig rig;
  rig.addCustomProfile();
  rig.scripted.answer = [](CoreMethod m, const Json&) -> Json {
    if (m == CoreMethod::proxyTestDelay) throw CoreMethodException("transport_disconnected", "gone");
    return ScriptedCore::defaultAnswer(m);
  };
  ProxiesAction& proxies = rig.c().notifier(proxiesActionProvider);
  runSync(proxies.delayTest(bulkProxyList(40), QStringLiteral("http://t/y")));
  // The first wave was already handed to the core; nothing after the loss.
  EXPECT_LE(rig.scripted.count(CoreMethod::proxyTestDelay), kDelayTestPoolSize);
  // A lost core says nothing about a proxy, so its tests leave no entry at all, not even an empty
  // one that would read as a timeout.
  EXPECT_TRUE(rig.c().read(delayDataSourceProvider).value("http://t/y").isEmpty());
  EXPECT_TRUE(rig.c().read(pendingDelayTestsProvider).isEmpty());
}

TEST(ProxiesChange, TwoChoicesSendOneSelectAndAFailureRollsBackToTheFirstSelection) {
  FakeClock clock;
  ScopedClock scoped(clock);
  Debouncer debouncer;
  ActionsRig rig;
  rig.env.clock = &clock;
  rig.env.debouncer = &debouncer;
  Profile p = rig.addCustomProfile();
  // Stores the selection that the failed switch has to return to.
  rig.c().notifier(profilesProvider).updateProfile(p.id, [](const Profile& old) {
    Profile next = old;
    next.selectedMap.insert("G", "start");
    return next;
  });
  rig.scripted.answer = [](CoreMethod m, const Json&) -> Json {
    // A non-empty message is the core's way to report a failed switch.
    if (m == CoreMethod::proxySelect) return Json{{"message", "no such proxy"}, {"changed", false}};
    return ScriptedCore::defaultAnswer(m);
  };
  ProxiesAction& proxies = rig.c().notifier(proxiesActionProvider);
  proxies.changeProxyDebounce("G", "first");
  // The choice shows in the profile at once, before the core has been asked.
  EXPECT_EQ(rig.c().read(currentProfileProvider)->selectedMap.value("G"), "first");
  clock.advance(Millis(300));
  proxies.changeProxyDebounce("G", "second");
  // The second choice at 300 ms restarts the wait, so by 900 ms a single request has gone out,
  // carrying `second`.
  clock.advance(Millis(600));
  ASSERT_TRUE(spinUntil([&] { return !rig.banners.isEmpty(); }));
  EXPECT_EQ(rig.scripted.count(CoreMethod::proxySelect), 1);
  EXPECT_EQ(rig.scripted.calls[0].arguments["proxy-name"], "second");
  // The roll-back skips `first`, which the core never accepted, and restores the selection held
  // before the pending choices began.
  EXPECT_EQ(rig.c().read(currentProfileProvider)->selectedMap.value("G"), "start");
  EXPECT_EQ(rig.banners.last(), currentAppLocalizations().changeProxyFailedTip());
  spinUntil([&] { return rig.c().notifier(profilesProvider).pendingWrites() == 0; });
}

TEST(ProxiesChange, ConnectionsAreResetOnlyWhenTheSelectionChanged) {
  struct Case {
    bool changed;
    bool closeConnections;
    int closeAll;
    int reset;
  };
  // An unchanged selection touches no connection. A changed one closes them all when the setting
  // asks for it and otherwise resets them, never both.
  for (const Case& c : {Case{false, true, 0, 0}, Case{true, true, 1, 0}, Case{true, false, 0, 1}}) {
    ActionsRig rig;
    rig.addCustomProfile();
    rig.c().notifier(appSettingProvider).update([&](AppSettingProps s) {
      s.closeConnections = c.closeConnections;
      return s;
    });
    rig.scripted.answer = [&](CoreMethod m, const Json&) -> Json {
      // The empty message marks success, so no banner may appear in any of the cases.
      if (m == CoreMethod::proxySelect) return Json{{"message", ""}, {"changed", c.changed}};
      return ScriptedCore::defaultAnswer(m);
    };
    runSync(rig.c().notifier(proxiesActionProvider).changeProxy("G", "x"));
    EXPECT_EQ(rig.scripted.count(CoreMethod::connectionCloseAll), c.closeAll);
    EXPECT_EQ(rig.scripted.count(CoreMethod::connectionReset), c.reset);
    EXPECT_TRUE(rig.banners.isEmpty());
    // The rig's database ends with it: let the selection writes land first.
    spinUntil([&] { return rig.c().notifier(profilesProvider).pendingWrites() == 0; });
  }
}
