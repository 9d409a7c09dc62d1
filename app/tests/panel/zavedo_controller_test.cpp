/*
 * Drives the controller against a local test panel: sign-in, refresh, sign-out, restart, remote
 * configuration and support sync. ControllerRig holds what outlives a controller, namely the
 * sealed secret file and the recorded profiles, so calling make() again stands for a restart of
 * the application. Panel faults and delays choose the answer, and the tests then compare the
 * controller's state with the requests counted by the panel, the profile calls and the stored
 * secrets. Tasks begin running when they are created, which is why several tests start one, look
 * at the state while it is pending, and wait for it afterwards.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <set>

#include "base/local_config_encryption.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_test_panel.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::PanelFault;
using test::TestPanel;

// The key is the same on each call, so a file sealed by one controller can be opened by the next
// one, also from another rig.
class ControllerFixedKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x07'); }
};

// Records what the controller asks of the managed profile; the real profile service has its
// own tests.
class RecordingProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return ++lastId; }
  bool exists(qint64 id) const override { return present.contains(id); }
  QCoro::Task<bool> canUseCached(qint64 id) override { co_return present.contains(id); }
  QCoro::Task<void> sync(qint64 id, QUrl uri, QString) override {
    // The address is recorded before the failure is raised, so synced counts attempts, not
    // successes. The exception also tells whether this id was already present, which is how the
    // controller can know that an earlier profile is still usable. A failed sync leaves present as
    // it was.
    synced.push_back(uri);
    if (failSync) throw ZAvedoProfileSyncException(QStringLiteral("Subscription has no proxies"), present.contains(id));
    present.insert(id);
    co_return;
  }
  QCoro::Task<void> remove(qint64 id) override {
    // The id is recorded even when no such profile is present, so a needless or repeated removal
    // shows up in the list.
    removed.push_back(id);
    present.erase(id);
    co_return;
  }
  qint64 lastId = 100;
  std::set<qint64> present;
  std::vector<QUrl> synced;
  std::vector<qint64> removed;
  bool failSync = false;
};

// The temporary directory is declared first and therefore destroyed last, after the secret store
// whose file lies inside it. Controllers from make() share the store and the profiles through
// shared pointers.
struct ControllerRig {
  explicit ControllerRig(TestPanel& panel) {
    // The loader has to be in place before a controller reads or writes the sealed file.
    LocalConfigEncryption::installKeyLoader(std::make_shared<ControllerFixedKey>());
    config = ZAvedoConfig::fromJson(panel.configDocument());
    config.baseUrl = panel.base(0);
    secrets = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QString::fromLatin1(ZAvedoSealedFileSecretStore::kFileName)));
  }
  // Initialization is waited for before finishInitialization, so the caller receives a controller
  // that has already tried to restore a session. The secrets member is read at this moment: a test
  // that wants another store must replace it before calling.
  std::unique_ptr<ZAvedoController> make() {
    auto c = std::make_unique<ZAvedoController>(config, profiles, std::make_shared<SecureZAvedoStore>(secrets, nullptr));
    test::runSync(c->initialize());
    c->finishInitialization();
    return c;
  }
  QTemporaryDir dir;
  ZAvedoConfig config;
  std::shared_ptr<ZAvedoSealedFileSecretStore> secrets;
  std::shared_ptr<RecordingProfiles> profiles = std::make_shared<RecordingProfiles>();
};

TEST(ZAvedoControllerTest, SignInRestoreAfterRestartAndUnauthorizedSignsOut) {
  TestPanel panel(1);
  ControllerRig rig(panel);
  {
    auto c = rig.make();
    // The spaces around the address are deliberate; the session must hold it trimmed. The last
    // argument asks for the sign-in to be remembered, which the password check at the end of this
    // block relies on.
    test::runSync(c->login(QStringLiteral(" user@example.com "), QStringLiteral("secret"), true));
    ASSERT_TRUE(c->session()) << (c->failure() ? wireName(*c->failure()).data() : "");
    EXPECT_FALSE(c->failure().has_value());
    EXPECT_EQ(c->session()->email, "user@example.com");
    EXPECT_TRUE(c->profileReady());
    ASSERT_EQ(rig.profiles->synced.size(), 1u);
    EXPECT_TRUE(rig.profiles->synced[0].toString().contains(QString::fromLatin1(TestPanel::kToken)));
    EXPECT_EQ(test::runSync(c->readRememberedLogin())->password, "secret");
  }
  // A new controller over the same store restores the session with its snapshot.
  auto c = rig.make();
  ASSERT_TRUE(c->session());
  // The restored session must carry the profile id reserved at sign-in. Reserving another on
  // restart would raise lastId and leave the old profile behind.
  EXPECT_EQ(c->session()->profileId, rig.profiles->lastId);
  ASSERT_TRUE(c->subscription().has_value());
  EXPECT_EQ(c->subscription()->planName, "Basic");
  EXPECT_TRUE(c->profileReady());

  // A 401 during a refresh ends the session completely: the session in memory, the stored one and
  // the managed profile go together. The list comparison also shows that the profile was removed
  // exactly once.
  panel.setFault(0, PanelFault::unauthorized);
  test::runSync(c->refresh());
  EXPECT_FALSE(c->session());
  EXPECT_EQ(c->failure(), ZAvedoFailure::unauthorized);
  EXPECT_FALSE(c->profileReady());
  EXPECT_EQ(rig.profiles->removed, (std::vector<qint64>{rig.profiles->lastId}));
  EXPECT_FALSE(test::runSync(rig.secrets->read(QString::fromLatin1(kZAvedoSessionKey))).has_value());
  // Sign-out and expiry keep the remembered sign-in.
  EXPECT_TRUE(test::runSync(c->readRememberedLogin()).has_value());
}

// Every removal of the stored session says why in the log; a stored session that does not
// read now is kept for the next start, and says so.
TEST(ZAvedoControllerTest, EverySessionRemovalIsLoggedWithItsReason) {
  TestPanel panel(1);
  ControllerRig rig(panel);
  // The lists are compared whole, so a removal logged twice fails just like one that is not
  // logged.
  const auto removals = [](const test::LogCapture& log) { return log.lines().filter("panel session removed: "); };
  {
    test::LogCapture log;
    auto c = rig.make();
    test::runSync(c->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    ASSERT_TRUE(c->session());
    test::runSync(c->logout());
    EXPECT_EQ(removals(log), QStringList{"[APP] panel session removed: signed out"});
  }
  {
    auto c = rig.make();
    test::runSync(c->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    ASSERT_TRUE(c->session());
    // The capture starts after the sign-in, which leaves the refresh as the sole source of the
    // lines compared.
    test::LogCapture log;
    panel.setFault(0, PanelFault::unauthorized);
    test::runSync(c->refresh());
    EXPECT_EQ(removals(log), QStringList{"[APP] panel session removed: the panel refused it"});
    // The panel is shared by the blocks that follow, and their sign-ins need it to answer normally
    // again.
    panel.setFault(0, PanelFault::none);
  }
  {
    test::LogCapture log;
    // The store itself opens and returns this text, but the text is not a session. That is a final
    // state, so the entry is removed, unlike the file further down that cannot be opened at all.
    test::runSync(rig.secrets->write(QString::fromLatin1(kZAvedoSessionKey), QStringLiteral("{\"panel\":1}")));
    auto c = rig.make();
    EXPECT_EQ(removals(log), QStringList{"[APP] panel session removed: the stored session does not read"});
  }
  {
    auto signedIn = rig.make();
    test::runSync(signedIn->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    ASSERT_TRUE(signedIn->session());
    test::LogCapture log;
    ControllerRig other(panel);
    // The second rig takes over the first one's store before make() hands it to a controller. Just
    // the panel address differs, so the stored session is readable but belongs elsewhere.
    other.secrets = rig.secrets;
    other.config.baseUrl = QStringLiteral("https://other.example");
    auto c = other.make();
    EXPECT_FALSE(c->session());
    EXPECT_EQ(removals(log), QStringList{"[APP] panel session removed: it belongs to another panel"});
  }
  {
    // A store that does not open (here sealed with another key) keeps its session.
    auto signedIn = rig.make();
    test::runSync(signedIn->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    ASSERT_TRUE(signedIn->session());
    // The controller is released before the file is read and altered, so that it is no longer
    // around to use the file in the meantime.
    signedIn.reset();
    const QString path = rig.dir.filePath(QString::fromLatin1(ZAvedoSealedFileSecretStore::kFileName));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    file.close();
    test::LogCapture log;
    QByteArray damaged = stored;
    // XOR with a nonzero value changes the last byte whatever it was, so the file keeps its length
    // but no longer opens.
    damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0x5a);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
    file.close();
    auto c = rig.make();
    EXPECT_FALSE(c->session());
    EXPECT_TRUE(removals(log).isEmpty());
    EXPECT_EQ(log.lines(LogLevel::warning).filter("the stored panel session could not be read").size(), 1);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Comparing the bytes shows that the start neither deleted nor rewrote the file. Had it
    // written a new one, a failure that might pass would have cost the user the session.
    EXPECT_EQ(kept.readAll(), damaged);
  }
}

// One run at a time: a sign-out, a sign-in or a second refresh that arrives while another run
// is busy does not run at all, neither then nor after it.
TEST(ZAvedoControllerTest, RunsArrivingDuringAnotherRunAreDropped) {
  TestPanel panel(1);
  panel.setSlowMs(400);
  ControllerRig rig(panel);
  auto c = rig.make();
  test::runSync(c->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  ASSERT_TRUE(c->session());
  const auto signedIn = c->session();

  // The slow answer is switched on after the sign-in, so just the refresh is held back, long
  // enough for the other calls to arrive while it runs.
  panel.setFault(0, PanelFault::slow);
  std::vector<bool> busySeen;
  Subscription watch = c->listen([&] { busySeen.push_back(c->busy()); });
  // Requests are counted from here because the sign-in may already have read the subscription.
  const int subscriptionReads = panel.hits(0, "/api/v1/user/getSubscribe");
  auto refreshing = c->refresh();
  // The refresh must be marked busy before its first wait; otherwise the two calls below would not
  // find a run to collide with.
  ASSERT_TRUE(c->busy());
  auto signingOut = c->logout();
  auto again = c->refresh();
  // The dropped calls are waited for first. They must still complete, or this would hang, and the
  // refresh is finished last so that a run queued behind it would show in the checks below.
  test::runSync(std::move(again));
  test::runSync(std::move(signingOut));
  test::runSync(std::move(refreshing));

  EXPECT_EQ(c->session(), signedIn) << "the sign-out arrived during the refresh";
  EXPECT_FALSE(c->busy());
  EXPECT_TRUE(rig.profiles->removed.empty());
  EXPECT_TRUE(test::runSync(rig.secrets->read(QString::fromLatin1(kZAvedoSessionKey))).has_value());
  EXPECT_EQ(panel.hits(0, "/api/v1/user/getSubscribe"), subscriptionReads + 1);
  int runsStarted = 0;
  // Counts the changes from idle to busy. The sequence true, true, false gives one run, while
  // true, false, true gives two, so repeated notifications within a run do not matter.
  for (std::size_t i = 0; i < busySeen.size(); ++i) runsStarted += busySeen[i] && (i == 0 || !busySeen[i - 1]);
  EXPECT_EQ(runsStarted, 1);

  // A sign-in while one is under way sends nothing, also when the first one fails.
  test::runSync(c->logout());
  ASSERT_FALSE(c->session());
  panel.setFault(0, PanelFault::unauthorized);
  const int signIns = panel.hits(0, "/api/v1/passport/auth/login");
  auto first = c->login(QStringLiteral("user@example.com"), QStringLiteral("wrong"), false);
  // The second attempt has the right password, and the first is going to fail. If it were queued
  // instead of dropped, it would add another request, so the count must rise by exactly one.
  auto second = c->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false);
  test::runSync(std::move(second));
  test::runSync(std::move(first));
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/login"), signIns + 1);
  EXPECT_FALSE(c->session());
  EXPECT_EQ(c->failure(), ZAvedoFailure::credentials);
}

TEST(ZAvedoControllerTest, SignInFailureKinds) {
  struct Case {
    const char* name;
    PanelFault fault;
    const char* email;
    const char* password;
    ZAvedoFailure expected;
    std::optional<QString> message;
  };
  // The message is filled where the panel's answer carries a text, and stays empty for blank
  // input, a 401, an unreadable answer or no connection. A 401 here means wrong credentials,
  // whereas the same answer during a refresh is reported as unauthorized.
  const Case cases[] = {
      {"blank email", PanelFault::none, "  ", "secret", ZAvedoFailure::credentials, std::nullopt},
      {"wrong password", PanelFault::none, "user@example.com", "nope", ZAvedoFailure::credentials,
       QStringLiteral("Incorrect email or password")},
      {"401", PanelFault::unauthorized, "user@example.com", "secret", ZAvedoFailure::credentials, std::nullopt},
      {"malformed", PanelFault::malformed, "user@example.com", "secret", ZAvedoFailure::response, std::nullopt},
      {"server error", PanelFault::serverError, "user@example.com", "secret", ZAvedoFailure::response,
       QStringLiteral("Internal error")},
      {"down", PanelFault::down, "user@example.com", "secret", ZAvedoFailure::network, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestPanel panel(1);
    ControllerRig rig(panel);
    panel.setFault(0, k.fault);
    auto c = rig.make();
    // Remembering is requested in each case, so the last check shows that a failed sign-in stores
    // nothing even when asked to.
    test::runSync(c->login(QString::fromLatin1(k.email), QString::fromLatin1(k.password), true));
    EXPECT_FALSE(c->session());
    EXPECT_EQ(c->failure(), k.expected);
    EXPECT_EQ(c->failureMessage(), k.message);
    EXPECT_FALSE(test::runSync(rig.secrets->read(QString::fromLatin1(kZAvedoRememberedLoginKey))).has_value());
  }
}

TEST(ZAvedoControllerTest, BrokenSubscriptionImportKeepsTheSavedProfileAndInactivePlanRemovesIt) {
  TestPanel panel(1);
  ControllerRig rig(panel);
  auto c = rig.make();
  test::runSync(c->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  ASSERT_TRUE(c->profileReady());

  // The profile from the sign-in is still present, so the failing sync reports a saved one. The
  // refresh then counts as failed, but the profile stays usable.
  rig.profiles->failSync = true;
  test::runSync(c->refresh());
  EXPECT_EQ(c->failure(), ZAvedoFailure::profile);
  EXPECT_TRUE(c->profileReady());
  EXPECT_TRUE(c->usingSavedProfile());

  rig.profiles->failSync = false;
  // Usage is u + d = 10 against an allowance of 5, and a null expiry rules out expiry as the
  // cause, so the status can only be exhausted. The panel answered properly, so this is no
  // failure: the profile is removed and the session stays.
  panel.setSubscription(Json{{"plan_id", 1}, {"u", 10}, {"d", 0}, {"transfer_enable", 5}, {"expired_at", nullptr}, {"subscribe_url", "https://x.example/s"}});
  test::runSync(c->refresh());
  EXPECT_FALSE(c->failure().has_value());
  EXPECT_EQ(c->subscription()->statusAt(appClock().now()), ZAvedoSubscriptionStatus::exhausted);
  EXPECT_FALSE(c->profileReady());
  EXPECT_EQ(rig.profiles->removed.size(), 1u);
  EXPECT_TRUE(c->session());
}

TEST(ZAvedoControllerTest, RemoteConfigurationWaitsForTheRequestInFlight) {
  TestPanel panel(1);
  ControllerRig rig(panel);
  auto c = rig.make();
  test::runSync(c->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));

  ZAvedoConfig other = c->config();
  // Another base address would move the signed-in session to a different panel, so this
  // configuration is refused outright.
  other.baseUrl = QStringLiteral("https://elsewhere.example");
  EXPECT_FALSE(c->applyRemoteConfig(other));

  ZAvedoConfig named = c->config();
  named.name = QStringLiteral("Renamed");
  // The result is true although nothing changes: it says that no work is left, not that the new
  // values were taken.
  EXPECT_TRUE(c->applyRemoteConfig(named));
  EXPECT_EQ(c->config().name, "Test Panel") << "a change of name alone keeps the configuration";

  ZAvedoConfig site = c->config();
  site.website = QStringLiteral("https://site.example");
  auto inFlight = c->request(QStringLiteral("user/order/fetch"), std::nullopt, std::nullopt, true);
  EXPECT_EQ(c->pendingRequests(), 1);
  // False means something else here than for the other address: the configuration is held back
  // while a request is open, and takes effect by itself once that request ends, without a second
  // call.
  EXPECT_FALSE(c->applyRemoteConfig(site));
  EXPECT_TRUE(c->config().website.isEmpty());
  test::runSync(std::move(inFlight));
  EXPECT_EQ(c->pendingRequests(), 0);
  EXPECT_EQ(c->config().website, "https://site.example");
}

// Waits for a task that is expected to throw and returns the kind of failure. ADD_FAILURE does not
// leave the function, so a value must still be returned; uncertain is one that the callers here do
// not expect.
ZAvedoFailure supportSyncFailure(QCoro::Task<std::optional<Json>> task) {
  try {
    test::runSync(std::move(task));
  } catch (const ZAvedoException& e) {
    return e.failure();
  }
  ADD_FAILURE() << "no failure";
  return ZAvedoFailure::uncertain;
}

TEST(ZAvedoControllerTest, SupportSyncJoinsRequestsAndKeepsAnIdentityConfigurationForAMinute) {
  TestPanel panel(1);
  // The clock is declared before the scope that installs it and before the rig, so it is destroyed
  // after the controller that reads the time through it.
  FakeClock clock;
  ScopedClock scoped(clock);
  ControllerRig rig(panel);
  auto c = rig.make();
  EXPECT_EQ(supportSyncFailure(c->requestSupportSync(true)), ZAvedoFailure::unauthorized);
  test::runSync(c->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  const Json config{{"identityEnabled", true}, {"inboxId", "in-1"}};
  const Json identity{{"visitorId", "v-7"}, {"signature", "sig"}};
  panel.setSupportSync(config, identity);
  const std::string identityPath = "/api/v1/support-sync-lite/identity";
  const std::string configPath = "/api/v1/support-sync-lite/config";

  // Two identity requests at once: one HTTP request, one share of the requests in flight.
  panel.setDelayMs(0, 200);
  auto first = c->requestSupportSync(true);
  auto second = c->requestSupportSync(true);
  EXPECT_EQ(c->pendingRequests(), 1);
  EXPECT_EQ(test::runSync(std::move(first)), identity);
  EXPECT_EQ(test::runSync(std::move(second)), identity);
  EXPECT_EQ(panel.hits(0, identityPath), 1);
  EXPECT_EQ(panel.lastAuthorization(), TestPanel::kAuthorization);
  EXPECT_EQ(c->pendingRequests(), 0);
  // Identity answers are never kept.
  test::runSync(c->requestSupportSync(true));
  EXPECT_EQ(panel.hits(0, identityPath), 2);
  panel.setDelayMs(0, 0);

  // A configuration that enables identity is kept for 60 s.
  EXPECT_EQ(test::runSync(c->requestSupportSync(false)), config);
  // The edge is tested to the millisecond: at 59999 ms the kept answer is used, and at 59999 + 1 =
  // 60000 ms the panel is asked again.
  clock.advance(Millis(59999));
  EXPECT_EQ(test::runSync(c->requestSupportSync(false)), config);
  EXPECT_EQ(panel.hits(0, configPath), 1);
  clock.advance(Millis(1));
  test::runSync(c->requestSupportSync(false));
  EXPECT_EQ(panel.hits(0, configPath), 2);

  // One without identity is asked for every time; a panel without support sync gives none.
  const Json plain{{"identityEnabled", false}};
  panel.setSupportSync(plain, identity);
  // The configuration fetched just before is still kept, so a full minute has to pass before the
  // new panel answer can be seen. The two calls that follow both reach the panel, taking the count
  // from 2 to 4.
  clock.advance(Millis(60000));
  EXPECT_EQ(test::runSync(c->requestSupportSync(false)), plain);
  EXPECT_EQ(test::runSync(c->requestSupportSync(false)), plain);
  EXPECT_EQ(panel.hits(0, configPath), 4);
  // No time needs to pass here, because the previous answer did not enable identity and was not
  // kept.
  panel.setSupportSync(Json(), identity);
  EXPECT_EQ(test::runSync(c->requestSupportSync(false)), std::nullopt);

  // A sign-out drops the cache; requests then fail as unauthorized.
  panel.setSupportSync(config, identity);
  // This call fills the cache again, and the clock stands still afterwards. If the sign-out left
  // the entry in place, the request below would be answered from it instead of failing.
  test::runSync(c->requestSupportSync(false));
  test::runSync(c->logout());
  EXPECT_EQ(supportSyncFailure(c->requestSupportSync(false)), ZAvedoFailure::unauthorized);
  EXPECT_EQ(c->pendingRequests(), 0);
}

}  // namespace
}  // namespace veldra
