/*
 * Drives ZAvedoServices through a real controller and a test panel, and checks the scheduled
 * subscription refresh, the panel socket with its reconnects and remote tasks, and the update
 * check. ServicesRig holds the shared set-up: a test builds it, calls start(), signs in, and then
 * waits with spinUntil for what the services or the panel show. Except in the update check test, a
 * FakeClock goes in before the rig, so the tests move refresh and back-off times with advance().
 * The last suite calls readZAvedoSocketMessage directly, without panel, socket or rig.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <limits>

#include "base/local_config_encryption.h"
#include "panel/zavedo_services.h"
#include "panel/zavedo_test_panel.h"
#include "panel_socket.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::TestPanel;

// Hands out the same 32 bytes on each call, so what is sealed early in a test can be opened later
// without a platform key store.
class ServicesKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x0b'); }
};

// Each profile exists and may be used from cache, and sync and remove finish at once without doing
// anything. Sign-in and refresh therefore depend on the panel's answers alone.
class ServicesProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return 11; }
  bool exists(qint64) const override { return true; }
  QCoro::Task<bool> canUseCached(qint64) override { co_return true; }
  QCoro::Task<void> sync(qint64, QUrl, QString) override { co_return; }
  QCoro::Task<void> remove(qint64) override { co_return; }
};

// Counts the run before it waits, so `runs` already shows a check that is still held. It then
// stays running until the gate is completed or failed. `runs` points into the rig, which has to
// outlive the coroutine.
QCoro::Task<void> servicesHeldCheck(Completion<> gate, int* runs) {
  ++*runs;
  co_await gate.wait();
}

// The panel is only referenced and must outlive the rig, so the tests declare it first.
struct ServicesRig {
  // `socketUrl`: another services socket than the panel's own.
  ServicesRig(TestPanel& p, bool socket, QString socketUrl = {}) : panel(p) {
    // Has to be in place before the controller first touches the sealed secrets during
    // initialize().
    LocalConfigEncryption::installKeyLoader(std::make_shared<ServicesKey>());
    ZAvedoConfig config = ZAvedoConfig::fromJson(panel.configDocument());
    config.baseUrl = panel.base(0);
    if (socket) {
      if (socketUrl.isEmpty()) socketUrl = panel.socket().url();
      // `sharedKey` is what the reconnect test finds again in `clientKeys`. `allowTasks` is only
      // the panel's half of the permission: tasks stay unanswered until the user's remoteTasks
      // preference is set as well, see allowTasks().
      config.extensions["websocket"] = Json{{"url", toStd(socketUrl)}, {"enabled", true}, {"sharedKey", "k1"}, {"allowTasks", true}};
    }
    prefs = test::runSync(PreferencesLayer::open(
        std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(dir.filePath(QStringLiteral("prefs.json"))))));
    auto secrets = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QStringLiteral("secrets")));
    controller = std::make_unique<ZAvedoController>(config, std::make_shared<ServicesProfiles>(),
                                                    std::make_shared<SecureZAvedoStore>(secrets, nullptr));
    test::runSync(controller->initialize());
    controller->finishInitialization();
  }
  // Builds the services while nobody is signed in, so refresh and socket begin with the sign-in
  // that follows. Parts carries raw pointers; the rig keeps ownership of the controller and the
  // preferences.
  void start() {
    ZAvedoServices::Parts parts;
    parts.controller = controller.get();
    parts.preferences = prefs.get();
    parts.version = QStringLiteral("1.0.0");
    parts.updateCheck = [this] { return servicesHeldCheck(gate, &updateRuns); };
    services = std::make_unique<ZAvedoServices>(parts);
  }
  void signIn() { test::runSync(controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false)); }
  // Needs start() first: the preference key is asked of `services`, which is null until then.
  void allowTasks() {
    test::runSync(prefs->setBool(services->preferenceKey("remoteTasks"), true));
  }
  QString task(const char* id, qint64 timestamp, const char* action) const {
    return dumpJsonText(Json{{"event", "task"}, {"payload", {{"id", id}, {"timestamp", timestamp}, {"action", action}}}});
  }
  // Looks for the id as a plain substring, so an id expected to have no answer must not be part of
  // one that gets an answer. An answer to "minText" would also count for "min".
  int answers(const char* id) const {
    int n = 0;
    for (const QString& m : panel.socket().received) n += m.contains(QStringLiteral("\"task_result\"")) && m.contains(QString::fromLatin1(id));
    return n;
  }
  // The condition is never true, so the event loop runs for the whole wait. This is for checking
  // an absence: an unwanted answer or retry gets its chance to arrive before the counts are
  // compared.
  static void settle() { test::spinUntil([] { return false; }, 60); }

  TestPanel& panel;
  QTemporaryDir dir;
  std::unique_ptr<PreferencesLayer> prefs;
  std::unique_ptr<ZAvedoController> controller;
  // Declared after `prefs` and `controller`, and so destroyed before them, because it works with
  // raw pointers to both.
  std::unique_ptr<ZAvedoServices> services;
  Completion<> gate;
  int updateRuns = 0;
};

TEST(ZAvedoServicesTest, NoSocketWithoutConfigurationButRefreshIsScheduled) {
  TestPanel panel(1);
  FakeClock clock;
  // Declared before the rig, so the services take their times from this clock from the start and
  // are gone before it is.
  ScopedClock scoped(clock);
  ServicesRig rig(panel, false);
  rig.start();
  EXPECT_FALSE(rig.services->refreshDueAt().has_value());
  rig.signIn();
  ASSERT_TRUE(rig.services->refreshDueAt().has_value());
  // Can be an exact comparison because the clock does not move between the sign-in and this line.
  EXPECT_EQ(clock.now().msecsTo(*rig.services->refreshDueAt()), kZAvedoRefreshEvery.count());
  EXPECT_FALSE(rig.services->connected());
  // Counted after the sign-in, so that only the scheduled refresh adds to it.
  const int before = panel.hits(0, "/api/v1/user/getSubscribe");
  clock.advance(kZAvedoRefreshEvery);
  ASSERT_TRUE(test::spinUntil([&] { return panel.hits(0, "/api/v1/user/getSubscribe") == before + 1; }));
  // A sign-out while the refresh still runs would not run at all.
  ASSERT_TRUE(test::spinUntil([&] { return !rig.controller->busy(); }));
  test::runSync(rig.controller->logout());
  EXPECT_FALSE(rig.services->refreshDueAt().has_value());
}

TEST(ZAvedoServicesTest, ReconnectsWithBackoffAfterTheServerDropsIt) {
  TestPanel panel(1);
  FakeClock clock;
  ScopedClock scoped(clock);
  ServicesRig rig(panel, true);
  rig.start();
  rig.signIn();
  ASSERT_TRUE(test::spinUntil([&] { return rig.services->connected(); }));
  EXPECT_EQ(panel.socket().clientKeys, QStringList{"k1"});

  // Listening stops before the drop, so no reconnect can be accepted in between.
  panel.socket().stopListening();
  panel.socket().dropAll();
  // The drop itself counts as the first failure, without any clock movement. The wait after n
  // failures is 2^n seconds: 2 s after the first, 4 s after the second, 8 s after the third.
  ASSERT_TRUE(test::spinUntil([&] { return !rig.services->connected() && rig.services->connectFailures() == 1; }));
  // Refused attempts wait 2, 4 and 8 s in turn.
  int failures = 1;
  for (int seconds : {2, 4}) {
    // Stops 1 ms short of the wait: after 1999 ms the count is still 1, and the next millisecond
    // starts the attempt that makes it 2. The second round does the same at 3999 ms and ends with
    // 3.
    clock.advance(Millis(seconds * 1000 - 1));
    rig.settle();
    EXPECT_EQ(rig.services->connectFailures(), failures) << seconds;
    clock.advance(Millis(1));
    ASSERT_TRUE(test::spinUntil([&] { return rig.services->connectFailures() == failures + 1; })) << seconds;
    ++failures;
  }
  panel.socket().resumeListening();
  clock.advance(Millis(8000));
  ASSERT_TRUE(test::spinUntil([&] { return rig.services->connected(); }));
  // An opened connection resets the count, so a later drop starts again at the 2 s wait.
  EXPECT_EQ(rig.services->connectFailures(), 0);
  // The first connection and the successful retry; the refused attempts never reached the socket.
  EXPECT_EQ(panel.socket().connections, 2);

  test::runSync(rig.controller->logout());
  EXPECT_FALSE(rig.services->connected());
}

// A socket whose authority only the core's bundle names is refused; the panel's own one, under
// `trustedCaPem`, opens (the test above).
TEST(ZAvedoServicesTest, TheSocketDoesNotTrustTheCoresBundle) {
  TestPanel panel(1);
  FakeClock clock;
  ScopedClock scoped(clock);
  test::TestCa core("Core Bundle Socket CA");
  const test::ScopedCoreRoots roots(core);
  devpanel::PanelSocket coreSocket(core.serverCertificate().toPem(), core.serverKeyPem());
  ASSERT_TRUE(coreSocket.listening());
  ServicesRig rig(panel, true, coreSocket.url());
  rig.start();
  rig.signIn();
  // Waits for a counted failure first, since connected() is also false before any attempt was
  // made.
  ASSERT_TRUE(test::spinUntil([&] { return rig.services->connectFailures() >= 1; }));
  EXPECT_FALSE(rig.services->connected());
  EXPECT_EQ(coreSocket.connections, 0);
}

TEST(ZAvedoServicesTest, RemoteTaskRunsOnceAndStaleOrOversizedAreIgnored) {
  TestPanel panel(1);
  FakeClock clock;
  ScopedClock scoped(clock);
  ServicesRig rig(panel, true);
  rig.start();
  // Set before the sign-in, so that identify is the first message on the new connection.
  test::runSync(rig.prefs->setBool(rig.services->preferenceKey("reporting"), true));
  rig.signIn();
  ASSERT_TRUE(test::spinUntil([&] { return rig.services->connected() && !panel.socket().received.isEmpty(); }));
  const Json identify = parseJson(panel.socket().received.first());
  EXPECT_EQ(identify["event"], "identify");
  EXPECT_EQ(identify["payload"]["nodeId"].get<std::string>().size(), 16u);
  EXPECT_EQ(identify["payload"]["version"], "1.0.0");

  const qint64 now = clock.now().toSecsSinceEpoch();
  panel.socket().sendToAll(rig.task("t0", now, "refresh_subscription"));
  rig.settle();
  EXPECT_EQ(rig.answers("t0"), 0);  // not allowed by the user yet
  rig.allowTasks();

  const int before = panel.hits(0, "/api/v1/user/getSubscribe");
  // The same id twice: the second copy must bring neither another answer nor another refresh,
  // which the settle() below gives it time to do.
  panel.socket().sendToAll(rig.task("t1", now, "refresh_subscription"));
  panel.socket().sendToAll(rig.task("t1", now, "refresh_subscription"));
  ASSERT_TRUE(test::spinUntil([&] { return rig.answers("t1") == 1; }));
  rig.settle();
  EXPECT_EQ(rig.answers("t1"), 1);
  EXPECT_EQ(panel.hits(0, "/api/v1/user/getSubscribe"), before + 1);
  EXPECT_TRUE(panel.socket().received.last().contains(QStringLiteral("\"ok\"")));

  struct Case {
    const char* id;
    qint64 timestamp;
    const char* action;
    bool answered;
  };
  // The 300 s limit is inclusive on both sides: a distance of 300 is answered, 301 is not. The
  // timestamp min + now lies exactly 2^63 s before the clock, one more than a qint64 can hold, so
  // simply negating the difference would overflow.
  const Case cases[] = {{"old300", now - 300, "nothing", true}, {"old301", now - 301, "nothing", false},
                        {"ahead300", now + 300, "nothing", true}, {"ahead301", now + 301, "nothing", false},
                        // Timestamps whose distance to the clock no 64-bit integer holds.
                        {"min", std::numeric_limits<qint64>::min(), "nothing", false},
                        {"minPlusNow", std::numeric_limits<qint64>::min() + now, "nothing", false},
                        {"minPlusNow300", std::numeric_limits<qint64>::min() + now + 300, "nothing", false},
                        {"max", std::numeric_limits<qint64>::max(), "nothing", false}};
  for (const Case& c : cases) panel.socket().sendToAll(rig.task(c.id, c.timestamp, c.action));
  panel.socket().sendToAll(QStringLiteral(
      R"({"event":"task","payload":{"id":"minText","timestamp":"-9223372036854775808","action":"nothing"}})"));
  panel.socket().sendToAll(QStringLiteral("{\"event\":\"ping\"}"));
  QString padded = rig.task("big", now, "nothing");
  // Blanks after the opening brace keep the JSON valid, so only the length can rule the text out.
  // The size is taken before the insert: a text of 70 characters gets 8123 blanks and ends at
  // exactly 8193, one over the limit. "fits" ends at 8192 and is answered.
  padded.insert(1, QString(8193 - padded.size(), QLatin1Char(' ')));
  panel.socket().sendToAll(padded);
  QString fits = rig.task("fits", now, "nothing");
  fits.insert(1, QString(8192 - fits.size(), QLatin1Char(' ')));
  panel.socket().sendToAll(fits);
  // "fits" was sent last and a socket keeps the order of its messages, so its answer shows that
  // the earlier ones have already arrived.
  ASSERT_TRUE(test::spinUntil([&] { return rig.answers("fits") == 1; }));
  rig.settle();
  for (const Case& c : cases) EXPECT_EQ(rig.answers(c.id), c.answered ? 1 : 0) << c.id;
  EXPECT_EQ(rig.answers("minText"), 0);
  EXPECT_EQ(rig.answers("big"), 0);
  EXPECT_TRUE(panel.socket().received.contains(QStringLiteral("{\"event\":\"pong\"}")));
}

// A text over the task limit is read and ignored: the socket stays open and the next
// message is handled. Only a frame or message far past that (Qt's limit, close code 1009)
// is refused as it arrives instead of being buffered whole; the services then reconnect.
TEST(ZAvedoServicesTest, OverlongTextsAreIgnoredAndOnlyHugeOnesRefused) {
  TestPanel panel(1);
  FakeClock clock;
  ScopedClock scoped(clock);
  ServicesRig rig(panel, true);
  rig.start();
  rig.signIn();
  rig.allowTasks();
  ASSERT_TRUE(test::spinUntil([&] { return rig.services->connected(); }));
  const qint64 now = clock.now().toSecsSinceEpoch();
  const int tooMuch = int(QWebSocketProtocol::CloseCodeTooMuchData);
  for (const int size : {8193, 30000, 200000}) {
    QString padded = rig.task("long", now, "nothing");
    padded.insert(1, QString(size - padded.size(), QLatin1Char(' ')));
    panel.socket().sendToAll(padded);
  }
  panel.socket().sendToAll(rig.task("after", now, "nothing"));
  // An answer on the same connection shows that the three long texts were skipped without closing
  // it.
  ASSERT_TRUE(test::spinUntil([&] { return rig.answers("after") == 1; }));
  EXPECT_EQ(rig.answers("long"), 0);
  EXPECT_TRUE(rig.services->connected());
  EXPECT_EQ(panel.socket().closeCodes.count(tooMuch), 0);

  const struct {
    const char* what;
    quint64 frameBytes;
  } cases[] = {{"one large frame", 0}, {"many small frames", 4096}};
  int closed = 0;
  for (const auto& c : cases) {
    ASSERT_TRUE(test::spinUntil([&] { return rig.services->connected(); })) << c.what;
    // 2^20 characters, sent whole or as 256 frames of 4096. The second form has no large frame, so
    // it is the size of the joined message that must be refused.
    panel.socket().sendToAll(QString(1 << 20, QLatin1Char(' ')), c.frameBytes);
    ASSERT_TRUE(test::spinUntil([&] { return panel.socket().closeCodes.count(tooMuch) == closed + 1; }, 3000)) << c.what;
    ++closed;
    // The loss must be noticed before the clock moves. The back-off is counted from that moment,
    // so an earlier advance would not bring the retry closer.
    ASSERT_TRUE(test::spinUntil([&] { return !rig.services->connected(); })) << c.what;
    panel.socket().dropAll();
    clock.advance(Millis(2000));  // the first back-off after a connection that opened
  }
  ASSERT_TRUE(test::spinUntil([&] { return rig.services->connected(); }));
}

// A "check_update" task during a running check starts no second check and is answered "ok"
// at once, whatever that check then comes to.
TEST(ZAvedoServicesTest, CheckUpdateDuringACheckIsAnsweredAtOnce) {
  TestPanel panel(1);
  ServicesRig rig(panel, true);
  rig.start();
  rig.signIn();
  ASSERT_TRUE(test::spinUntil([&] { return rig.services->connected(); }));
  rig.allowTasks();
  bool firstDone = false;
  // Services and flag are parameters, not captures, so the coroutine does not depend on the lambda
  // object. `done` is reached only if checkUpdate() returns without throwing.
  auto first = [](ZAvedoServices& s, bool& done) -> QCoro::Task<void> {
    co_await s.checkUpdate();
    done = true;
  };
  auto running = first(*rig.services, firstDone);
  EXPECT_TRUE(rig.services->updateCheckRunning());
  // No fake clock here, so the task carries the application clock's time to stay within the
  // allowed skew.
  const qint64 now = appClock().now().toSecsSinceEpoch();
  panel.socket().sendToAll(rig.task("u1", now, "check_update"));
  ASSERT_TRUE(test::spinUntil([&] { return rig.answers("u1") == 1; }));
  EXPECT_TRUE(panel.socket().received.last().contains(QStringLiteral("\"ok\"")));
  EXPECT_FALSE(firstDone);
  EXPECT_EQ(rig.updateRuns, 1);
  // The held check now fails. The failure shows in updateCheckFailed() and does not leave
  // checkUpdate() as an exception, and the task already answered "ok" gets no second answer.
  rig.gate.fail(std::make_exception_ptr(ZAvedoException(ZAvedoFailure::network)));
  ASSERT_TRUE(test::spinUntil([&] { return firstDone; }));
  rig.settle();
  EXPECT_TRUE(rig.services->updateCheckFailed());
  EXPECT_EQ(rig.answers("u1"), 1);
  EXPECT_EQ(rig.updateRuns, 1);
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

TEST(ZAvedoSocketMessageTest, ReadsPingsAndTasksAndIgnoresTheRest) {
  const qint64 now = 1'700'000'000;
  const QString big(kZAvedoMaxTaskText, QLatin1Char(' '));
  struct Case {
    QString text;
    ZAvedoSocketMessage read;
  };
  // An empty {} as result means the text is ignored. Task "b" is accepted with its time as text,
  // exactly 300 s ahead, and its missing action reads as empty; "c" is 301 s behind. "d" equals
  // the current time but is a floating-point number, which is refused. The last text is a valid
  // ping with trailing blanks, 16 characters over the limit.
  const Case cases[] = {
      {R"({"event":"ping"})", ZAvedoSocketPing{}},
      {R"({"event":"task","payload":{"id":"a","timestamp":1700000000,"action":"check_update"}})",
       ZAvedoSocketTask{"a", "check_update"}},
      {R"({"event":"task","payload":{"id":"b","timestamp":"1700000300"}})", ZAvedoSocketTask{"b", ""}},
      {R"({"event":"task","payload":{"id":"c","timestamp":1699999699}})", {}},  // beyond the skew
      {R"({"event":"task","payload":{"id":"d","timestamp":1.7e9}})", {}},
      // The ends of the range: compared without overflowing.
      {R"({"event":"task","payload":{"id":"e","timestamp":-9223372036854775808}})", {}},
      {R"({"event":"task","payload":{"id":"f","timestamp":"9223372036854775807"}})", {}},
      {R"({"event":"task","payload":{"id":7,"timestamp":1700000000}})", {}},
      {R"({"event":"task","payload":{"id":")" + QString(129, 'x') + R"(","timestamp":1700000000}})", {}},
      {R"({"event":"task","payload":{"id":"g"}})", {}},
      {R"({"event":"pong"})", {}},
      {R"([{"event":"ping"}])", {}},
      {R"({"event":"ping")", {}},
      {R"({"event":"ping"})" + big, {}},
  };
  for (const Case& c : cases) EXPECT_TRUE(readZAvedoSocketMessage(c.text, now) == c.read) << c.text.left(120).toStdString();
}

}  // namespace
}  // namespace veldra
