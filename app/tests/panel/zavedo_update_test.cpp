/*
 * Tests the panel's update offer at three levels: the single check, the release feed that the
 * update action reads, and the automatic check that follows a sign-in. UpdateRig joins a real
 * controller, with its secrets in a temporary directory, to a TestPanel that plays the release
 * source. A test signs in, sets the version and notes on the panel and then compares the offer or
 * the kind of failure; without a session there is no offer. The automatic checks run later from
 * the event loop, so their tests let it spin for short spells and count the calls.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "actions/update_action.h"
#include "actions/provider_wait.h"
#include "base/local_config_encryption.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_config.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_test_panel.h"
#include "panel/zavedo_update.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "state/providers/runtime_providers.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::PanelFault;
using test::TestPanel;

// Supplies the same 32-byte key at every call, so what one controller has sealed another can open.
// The last test needs this, since its second controller reads a session stored by the first.
class UpdateCheckKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x09'); }
};

// A managed profile that always syncs; the update check never looks at it.
class UpdateCheckProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return 9; }
  bool exists(qint64) const override { return true; }
  QCoro::Task<bool> canUseCached(qint64) override { co_return true; }
  QCoro::Task<void> sync(qint64, QUrl, QString) override { co_return; }
  QCoro::Task<void> remove(qint64) override { co_return; }
};

struct UpdateRig {
  explicit UpdateRig(TestPanel& panel) {
    // The loader is installed for the whole process, not for this rig alone, and has to be in
    // place before the controller first reads or writes its sealed store.
    LocalConfigEncryption::installKeyLoader(std::make_shared<UpdateCheckKey>());
    ZAvedoConfig config = ZAvedoConfig::fromJson(panel.configDocument());
    config.baseUrl = panel.base(0);
    auto secrets = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QStringLiteral("secrets")));
    controller = std::make_unique<ZAvedoController>(config, std::make_shared<UpdateCheckProfiles>(),
                                                    std::make_shared<SecureZAvedoStore>(secrets, nullptr));
    // The two steps belong together in this order, and the controller is handed to the tests only
    // after both, so a sign-in never meets a half-started one.
    test::runSync(controller->initialize());
    controller->finishInitialization();
  }
  void signIn() { test::runSync(controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false)); }
  // Runs one complete check and returns its offer. An empty result means there is nothing to
  // offer; a failure leaves as an exception.
  std::optional<ZAvedoAppUpdate> check(const QString& installed, const QString& platform = QStringLiteral("windows")) {
    return test::runSync(checkZAvedoAppUpdate(*controller, installed, platform));
  }
  // Gives the kind of failure, or nothing when the check ended normally. An offer it may have
  // received is discarded, so a test that wants the offer has to call check again.
  std::optional<ZAvedoFailure> failure(const QString& installed) {
    try {
      check(installed);
    } catch (const ZAvedoException& e) {
      // The failure of an update check must not carry words of the panel, whichever kind it is.
      EXPECT_FALSE(e.serverMessage().has_value());
      return e.failure();
    }
    return std::nullopt;
  }
  // Declared before the controller so that it is destroyed after it: the directory with the
  // secrets must still exist while the controller is being taken down.
  QTemporaryDir dir;
  std::unique_ptr<ZAvedoController> controller;
};

TEST(ZAvedoUpdateTest, VersionRules) {
  // The leading v and the part after the plus sign do not count. So v1.2.4+17 is compared as 1.2.4
  // and is newer than 1.2.3, while 1.2.3+99 is equal to 1.2.3 and therefore not newer.
  EXPECT_TRUE(zavedoNewerVersion(QStringLiteral("v1.2.4+17"), QStringLiteral("1.2.3")));
  EXPECT_FALSE(zavedoNewerVersion(QStringLiteral("1.2.3+99"), QStringLiteral("1.2.3")));
  // The parts are compared as numbers: as text, 1.9.9 would come after 1.10.0.
  EXPECT_FALSE(zavedoNewerVersion(QStringLiteral("1.9.9"), QStringLiteral("1.10.0")));
  EXPECT_TRUE(zavedoNewerVersion(QStringLiteral("1.10.0"), QStringLiteral("1.9.9")));
  // Both first parts are beyond a signed 64-bit integer, whose largest value is about 9.2e18, so
  // the comparison must not overflow or give up on long numbers.
  EXPECT_TRUE(zavedoNewerVersion(QStringLiteral("99999999999999999999.0.0"), QStringLiteral("9999999999999999999.0.0")));
  // A version with a suffix or with just two parts is never newer, although 1.2.4-beta and 1.2
  // look higher than what they are compared with.
  EXPECT_FALSE(zavedoNewerVersion(QStringLiteral("1.2.4-beta"), QStringLiteral("1.2.3")));
  EXPECT_FALSE(zavedoNewerVersion(QStringLiteral("1.2"), QStringLiteral("1.0.0")));

  const QString token = QString::fromLatin1(TestPanel::kToken);
  // The token may be the last part of the path or the value of the token parameter.
  EXPECT_EQ(zavedoSubscriptionToken(QStringLiteral("https://p.example/api/s/") + token), token);
  EXPECT_EQ(zavedoSubscriptionToken(QStringLiteral("https://p.example/sub?token=") + token), token);
  // A token given twice is refused even though both values agree; arg puts the same text in both
  // places. An address without TLS and a token that is too short are refused as well.
  EXPECT_FALSE(zavedoSubscriptionToken(QStringLiteral("https://p.example/sub?token=%1&token=%1").arg(token)));
  EXPECT_FALSE(zavedoSubscriptionToken(QStringLiteral("http://p.example/sub?token=") + token));
  EXPECT_FALSE(zavedoSubscriptionToken(QStringLiteral("https://p.example/sub?token=short")));
}

TEST(ZAvedoUpdateTest, OffersFromThePanel) {
  TestPanel panel(1);
  UpdateRig rig(panel);
  EXPECT_FALSE(rig.check(QStringLiteral("1.0.0")).has_value());  // no session: no request
  EXPECT_EQ(panel.hits(0, "/api/v1/client/app/getVersion"), 0);
  rig.signIn();
  ASSERT_TRUE(rig.controller->session());
  panel.setReleaseNotes(Json{{"platform", "windows"}, {"version", "1.2.4"}, {"notes", "  Faster.  "}});

  // The offered value counts only in rows that expect no failure. An unreadable version or a
  // download address without https is a bad response, and so is an installed version that cannot
  // be read, such as "one". A blank download address merely means that there is no offer.
  struct Case {
    Json version;
    Json url;
    const char* installed;
    std::optional<QString> offered;
    std::optional<ZAvedoFailure> failure;
  };
  const Json https = "https://dl.example/app.exe";
  const Case cases[] = {
      {"v1.2.4+17", https, "1.2.3", QStringLiteral("1.2.4"), std::nullopt},
      {"1.2.3+99", https, "1.2.3", std::nullopt, std::nullopt},
      {"1.9.9", https, "1.10.0", std::nullopt, std::nullopt},
      {"1.2", https, "1.0.0", std::nullopt, ZAvedoFailure::response},
      {"1.2.3-beta", https, "1.0.0", std::nullopt, ZAvedoFailure::response},
      {"", https, "1.0.0", std::nullopt, std::nullopt},
      {"2.0.0", " ", "1.0.0", std::nullopt, std::nullopt},
      {"2.0.0", "http://dl.example/app.exe", "1.0.0", std::nullopt, ZAvedoFailure::response},
      {"2.0.0", https, "one", std::nullopt, ZAvedoFailure::response},
  };
  for (const Case& c : cases) {
    panel.setAppVersion(Json{{"windows_version", c.version}, {"windows_download_url", c.url}});
    const QString installed = QString::fromLatin1(c.installed);
    // The first check settles whether the row fails. Rows without a failure ask a second time to
    // see the offer itself.
    EXPECT_EQ(rig.failure(installed), c.failure) << c.version.dump();
    if (c.failure) continue;
    const auto update = rig.check(installed);
    // The offer carries the plain version, so v1.2.4+17 from the panel is expected as 1.2.4.
    EXPECT_EQ(update ? std::optional<QString>(update->version) : std::nullopt, c.offered) << c.version.dump();
  }
  panel.setAppVersion(Json{{"windows_version", "1.2.4"}, {"windows_download_url", https}});
  const auto update = rig.check(QStringLiteral("1.2.3"));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->downloadUri, QUrl(QStringLiteral("https://dl.example/app.exe")));
  // The notes were set with two spaces at each end and arrive trimmed.
  EXPECT_EQ(update->releaseNotes, std::optional<QString>("Faster."));
  // The panel's answer has entries for windows alone, so the same check for linux finds no offer,
  // and that is not a failure.
  EXPECT_FALSE(rig.check(QStringLiteral("1.2.3"), QStringLiteral("linux")).has_value());

  // Notes that are too long or for another version are left out, never a failure.
  panel.setReleaseNotes(Json{{"platform", "windows"}, {"version", "1.2.4"}, {"notes", std::string(8001, 'x')}});
  // The arrow reads through the offer, so the update itself must still be there; just its notes
  // are missing.
  EXPECT_FALSE(rig.check(QStringLiteral("1.2.3"))->releaseNotes.has_value());
  panel.setReleaseNotes(Json{{"platform", "windows"}, {"version", "1.2.5"}, {"notes", "x"}});
  EXPECT_FALSE(rig.check(QStringLiteral("1.2.3"))->releaseNotes.has_value());
  // The token came from the known subscription address.
  EXPECT_EQ(panel.hits(0, "/api/v1/user/getSubscribe"), 1);
}

TEST(ZAvedoUpdateTest, SlowPanelFailsAsNetworkAfterTheLimit) {
  TestPanel panel(1);
  UpdateRig rig(panel);
  rig.signIn();
  // Set after the sign-in, which would otherwise be held up by the slow panel too.
  panel.setFault(0, PanelFault::slow);
  // Installed before the check starts, so that its time limit runs on the fake clock and can be
  // reached without waiting.
  FakeClock clock;
  ScopedClock scoped(clock);
  std::optional<ZAvedoFailure> failure;
  bool done = false;
  auto run = [](UpdateRig& r, std::optional<ZAvedoFailure>& out, bool& finished) -> QCoro::Task<void> {
    try {
      co_await checkZAvedoAppUpdate(*r.controller, QStringLiteral("1.0.0"), QStringLiteral("windows"));
    } catch (const ZAvedoException& e) {
      out = e.failure();
    }
    finished = true;
  };
  // Started without runSync, which would block until the end: the test has to move the clock while
  // the check is waiting.
  auto task = run(rig, failure, done);
  // Time may move only once the request has arrived at the panel. Advanced earlier, the clock
  // could pass the limit before the check was under way.
  ASSERT_TRUE(test::spinUntil([&] { return panel.hits(0, "/api/v1/client/app/getVersion") == 1; }));
  // One millisecond short of 15 s. The 50 ms of real time that follow give a check that ended too
  // early the chance to show it.
  clock.advance(Millis(14999));
  test::spinUntil([] { return false; }, 50);
  EXPECT_FALSE(done);
  // Brings the total to exactly 15000 ms, and the waiting check must now end by itself although
  // the panel still has not answered.
  clock.advance(Millis(1));
  ASSERT_TRUE(test::spinUntil([&] { return done; }));
  EXPECT_EQ(failure, ZAvedoFailure::network);
}

TEST(ZAvedoUpdateTest, TheUpdateActionsReleaseCheckReadsThePanelsOffer) {
  TestPanel panel(1);
  UpdateRig rig(panel);
  ZAvedoController* controller = nullptr;
  // The lambda reads the controller variable at each call, so one feed can be tried first without
  // a panel, then signed out, then signed in.
  auto feed = zavedoReleaseFeed([&]() -> QCoro::Task<ZAvedoController*> { co_return controller; }, QStringLiteral("windows"));
  EXPECT_FALSE(test::runSync(feed(QStringLiteral("1.2.3")))) << "no panel, no release";
  controller = rig.controller.get();
  EXPECT_FALSE(test::runSync(feed(QStringLiteral("1.2.3")))) << "not signed in";
  rig.signIn();
  panel.setAppVersion(Json{{"windows_version", "1.2.4+3"}, {"windows_download_url", "https://dl.example/app.exe"}});
  panel.setReleaseNotes(Json{{"platform", "windows"}, {"version", "1.2.4"}, {"notes", "Faster."}});
  const auto release = test::runSync(feed(QStringLiteral("1.2.3")));
  ASSERT_TRUE(release);
  // The feed puts a v in front of the version and leaves out the build part: the panel's 1.2.4+3
  // becomes v1.2.4.
  EXPECT_EQ(*release, (actions::AppUpdateRelease{"v1.2.4", QStringLiteral("Faster."), "https://dl.example/app.exe"}));
  // The installed version equals the offered one, so the feed reports no release and no failure.
  EXPECT_FALSE(test::runSync(feed(QStringLiteral("1.2.4"))));

  // The panel's failure kinds become the update action's: network, or unavailable.
  const auto networkFailure = [&]() -> std::optional<bool> {
    // Gives true for a network failure and false for an unavailable one. Without an exception the
    // result is empty, which matches neither of the comparisons below.
    try {
      test::runSync(feed(QStringLiteral("1.0.0")));
    } catch (const actions::UpdateFeedException& e) {
      return e.network();
    }
    return std::nullopt;
  };
  // A version of two parts is a bad response from a panel that can be reached, so it must not be
  // reported as a network failure.
  panel.setAppVersion(Json{{"windows_version", "1.2"}, {"windows_download_url", "https://dl.example/app.exe"}});
  EXPECT_EQ(networkFailure(), std::optional<bool>(false));
  panel.setFault(0, PanelFault::down);
  EXPECT_EQ(networkFailure(), std::optional<bool>(true));
}

TEST(ZAvedoUpdateTest, TheAutomaticCheckRunsOncePerSignedInSessionOnceTheAppHasStarted) {
  TestPanel panel(1);
  UpdateRig rig(panel);
  bool started = false;
  int checks = 0;
  // Created before the sign-in, so the session appears while the watcher already exists and the
  // application has not started yet.
  ZAvedoSessionUpdateCheck updates(*rig.controller, [&] { return started; }, [&] { ++checks; });
  // The condition is never true, so this simply runs the event loop for 50 ms to let queued work
  // happen.
  const auto settle = [] { test::spinUntil([] { return false; }, 50); };
  rig.signIn();
  settle();
  EXPECT_EQ(checks, 0) << "not before the application has started";
  started = true;
  // The flag is a plain variable and setting it tells nobody, so the test has to report the change
  // itself. The count is read at once, before the event loop has run again.
  updates.sessionChanged();
  EXPECT_EQ(checks, 0) << "never inside the change that told it";
  settle();
  EXPECT_EQ(checks, 1);
  test::runSync(rig.controller->refresh());
  settle();
  EXPECT_EQ(checks, 1) << "the same session is checked once";
  // The same account signs in again, and the check still runs: what counts is the session, not the
  // account.
  test::runSync(rig.controller->logout());
  rig.signIn();
  settle();
  EXPECT_EQ(checks, 2) << "a new sign-in is a new session";
}

TEST(ZAvedoUpdateTest, TheProgramsPanelChecksForAnUpdateOnceTheAppHasStartedWithTheStoredSession) {
  TestPanel panel(1);
  LocalConfigEncryption::installKeyLoader(std::make_shared<UpdateCheckKey>());
  QTemporaryDir dir;
  std::unique_ptr<PreferencesLayer> prefs = test::runSync(PreferencesLayer::open(
      std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(dir.filePath(QStringLiteral("prefs.json"))))));
  // Both controllers share this store and the preferences above. That is how the session of the
  // first reaches the second.
  std::shared_ptr<ZAvedoSecretStore> secrets =
      std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QStringLiteral("secrets")));
  const QString asset = dumpJsonText(panel.configDocument());
  {
    // Signed in during an earlier run: the session waits in the store.
    ZAvedoController earlier(decodeZAvedoAssetConfig(asset), std::make_shared<UpdateCheckProfiles>(),
                             std::make_shared<SecureZAvedoStore>(secrets, prefs.get()));
    test::runSync(earlier.initialize());
    earlier.finishInitialization();
    test::runSync(earlier.login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    ASSERT_TRUE(earlier.session());
    // The first controller is shut down before the second one opens the same store, as it would be
    // between two runs of the program.
    earlier.dispose();
  }
  int checks = 0;
  ZAvedoPanelParts parts;
  parts.readAsset = [&]() -> QCoro::Task<QString> { co_return asset; };
  parts.preferences = [&]() -> QCoro::Task<PreferencesLayer*> { co_return prefs.get(); };
  parts.secrets = [&]() -> QCoro::Task<std::shared_ptr<ZAvedoSecretStore>> { co_return secrets; };
  parts.profiles = [](state::Container&, std::function<ZAvedoConfig()>) -> std::shared_ptr<ZAvedoManagedProfiles> {
    return std::make_shared<UpdateCheckProfiles>();
  };
  parts.autoCheckUpdate = [&](state::Container&) { ++checks; };
  // The container is given a pointer to parts, whose callbacks refer to the local variables above.
  // All of them are therefore declared earlier and outlive it.
  state::Container c({zavedoPanelPartsProvider.overrideWithValue(&parts)});
  const std::shared_ptr<ZAvedoController> controller = test::runSync(actions::settledValueOf(c, zavedoControllerProvider));
  ASSERT_TRUE(controller->session()) << "the stored session is restored";
  // The session is already restored here, so a check that did not wait for the start would show up
  // within these 100 ms.
  test::spinUntil([] { return false; }, 100);
  EXPECT_EQ(checks, 0) << "not before the application has started";
  // This is the signal that the application has started, and it alone should set off the check.
  c.notifier(state::initProvider).setState(true);
  ASSERT_TRUE(test::spinUntil([&] { return checks == 1; }, 5000));
  EXPECT_FALSE(controller->initializing());
  // Lets the refresh made at the start finish and then spins a little longer, so that a second
  // check caused by it would still be counted.
  test::spinUntil([&] { return !controller->busy(); }, 5000);
  test::spinUntil([] { return false; }, 100);
  EXPECT_EQ(checks, 1) << "once for the session, the start's refresh notwithstanding";
}

}  // namespace
}  // namespace veldra
