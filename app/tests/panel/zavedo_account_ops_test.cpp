/*
 * Drives the controller's account operations against a local test panel: e-mail codes,
 * registration, sign-in, password change and sign-out, and the dismissals of subscription
 * reminders. AccountOpsRig joins a controller to stub profiles, a sealed secret store in a
 * temporary folder and, if asked, a preferences file. Tests then compare three things: what the
 * controller reports, what the stores hold and how often the panel was asked. A controller must be
 * initialized and then told that initialization is finished before guest requests pass. Storage
 * work can outlast the call that began it, so tests drain or poll before they look at files.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "base/common_print.h"
#include "base/local_config_encryption.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_test_panel.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::TestPanel;

// Hands out the same 32-byte key on each call, so whatever one controller sealed can be opened by
// the next one over the same folder.
class AccountOpsKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x0e'); }
};

// Stands in for the profile storage: one fixed id, each profile present and usable from cache, and
// sync and remove that do nothing. No profile work can make an account test fail.
class AccountOpsProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return 12; }
  bool exists(qint64) const override { return true; }
  QCoro::Task<bool> canUseCached(qint64) override { co_return true; }
  QCoro::Task<void> sync(qint64, QUrl, QString) override { co_return; }
  QCoro::Task<void> remove(qint64) override { co_return; }
};

// The sealed store, telling each write as it starts.
class WatchedSecrets : public ZAvedoSecretStore {
 public:
  explicit WatchedSecrets(std::shared_ptr<ZAvedoSecretStore> inner) : inner_(std::move(inner)) {}
  QCoro::Task<std::optional<QString>> read(QString key) override { return inner_->read(std::move(key)); }
  // Not a coroutine itself: the hook runs during the call, before the inner write is even created.
  // It sees the state of the other stores at that moment. The key is shown to the hook first
  // because it is moved away on the next line.
  QCoro::Task<void> write(QString key, QString value) override {
    if (onWrite) onWrite(key);
    return inner_->write(std::move(key), std::move(value));
  }
  QCoro::Task<void> remove(QString key) override { return inner_->remove(std::move(key)); }
  std::function<void(const QString&)> onWrite;

 private:
  std::shared_ptr<ZAvedoSecretStore> inner_;
};

// Owns everything a controller needs. Member order matters: the controller is declared last and so
// goes first, then the preferences it reaches through a raw pointer, and the temporary folder goes
// last.
struct AccountOpsRig {
  explicit AccountOpsRig(TestPanel& panel, bool withPreferences = false) {
    // Installed before any store is used, since the sealed store needs a key to read or write.
    LocalConfigEncryption::installKeyLoader(std::make_shared<AccountOpsKey>());
    config = ZAvedoConfig::fromJson(panel.configDocument());
    // The document comes from the test panel, but the address is set to its first server
    // explicitly.
    config.baseUrl = panel.base(0);
    sealed = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QStringLiteral("secrets")));
    secrets = std::make_shared<WatchedSecrets>(sealed);
    // Without preferences the pointer handed to the store is null, which suits the tests that do
    // not touch reminder dismissals.
    if (withPreferences) {
      prefsFile = std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(dir.filePath(QStringLiteral("prefs.json"))));
      prefs = test::runSync(PreferencesLayer::open(prefsFile));
    }
    // Comes last because make() reads the config, the secrets and the preferences set up above.
    controller = make();
  }
  // Nothing of the test's controller may still be writing once its folder and stores go.
  ~AccountOpsRig() {
    // The controller is drained first, as its pending work may still start a preferences write.
    // The next line then waits for that file.
    if (controller) test::runSync(controller->drainStorage());
    if (prefsFile) test::spinUntil([&] { return !prefsFile->writing(); });
  }
  // Another controller over the same stores: the program started again.
  std::unique_ptr<ZAvedoController> make() {
    return std::make_unique<ZAvedoController>(config, std::make_shared<AccountOpsProfiles>(),
                                              std::make_shared<SecureZAvedoStore>(secrets, prefs.get()));
  }
  // The two steps of a normal start. A test that needs the state between them calls them itself.
  void start() {
    test::runSync(controller->initialize());
    controller->finishInitialization();
  }
  // Gives the failure of a refused call and nullopt for success, so both can be compared in one
  // line. Exceptions of other types pass through and fail the test.
  std::optional<ZAvedoFailure> failureOf(QCoro::Task<void> task) {
    try {
      test::runSync(std::move(task));
    } catch (const ZAvedoException& e) {
      return e.failure();
    }
    return std::nullopt;
  }
  QTemporaryDir dir;
  ZAvedoConfig config;
  std::shared_ptr<ZAvedoSealedFileSecretStore> sealed;
  std::shared_ptr<WatchedSecrets> secrets;
  std::shared_ptr<AtomicFilePreferencesStore> prefsFile;
  std::unique_ptr<PreferencesLayer> prefs;
  std::unique_ptr<ZAvedoController> controller;
};

TEST(ZAvedoAccountOpsTest, GuestRequestsRefusedWhileInitializing) {
  TestPanel panel(1);
  AccountOpsRig rig(panel);
  test::runSync(rig.controller->initialize());
  // Refused on the client side, between the two start steps: the panel counts no request for the
  // code.
  EXPECT_EQ(rig.failureOf(rig.controller->sendEmailCode(QStringLiteral("a@example.com"))), ZAvedoFailure::response);
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/comm/sendEmailVerify"), 0);
  rig.controller->finishInitialization();
  EXPECT_EQ(rig.failureOf(rig.controller->sendEmailCode(QStringLiteral("a@example.com"))), std::nullopt);
  const ZAvedoAuthSettings settings = test::runSync(rig.controller->authSettings());
  EXPECT_EQ(settings.termsUrl, std::optional<QString>("https://t.example/tos"));
  // The reset needs the code sent to a registered address and a password the panel accepts.
  EXPECT_EQ(rig.failureOf(rig.controller->sendEmailCode(QStringLiteral("user@example.com"))), std::nullopt);
  EXPECT_EQ(rig.failureOf(rig.controller->resetPassword(QStringLiteral("user@example.com"), QStringLiteral("000000"),
                                                        QStringLiteral("password9"))),
            ZAvedoFailure::credentials);
  // The spaces around the code are trimmed before it is sent, otherwise it would not match and
  // would fail as the wrong code did.
  EXPECT_EQ(rig.failureOf(rig.controller->resetPassword(QStringLiteral("user@example.com"), QStringLiteral(" 123456 "),
                                                        QStringLiteral("password9"))),
            std::nullopt);
}

TEST(ZAvedoAccountOpsTest, RegistrationSignsInAndSendsNoEmptyInvite) {
  TestPanel panel(1);
  AccountOpsRig rig(panel);
  test::runSync(rig.controller->initialize());
  rig.controller->finishInitialization();
  // The address is already taken. Registration reports this through failure() and failureMessage()
  // and does not throw, unlike changePassword() and resetPassword().
  test::runSync(rig.controller->registerAccount(QStringLiteral("user@example.com"), QString(), QString(), QStringLiteral("password1")));
  EXPECT_FALSE(rig.controller->session());
  EXPECT_EQ(rig.controller->failure(), ZAvedoFailure::credentials);
  EXPECT_EQ(rig.controller->failureMessage(), std::optional<QString>("Email already exists"));

  // E-mail and code come with spaces around them and the invite is nothing but spaces. The first
  // two are sent trimmed, the invite is left out of the body altogether.
  test::runSync(rig.controller->registerAccount(QStringLiteral(" new@example.com "), QStringLiteral(" 123456 "), QStringLiteral("  "),
                                                QStringLiteral("password1")));
  ASSERT_TRUE(rig.controller->session());
  EXPECT_EQ(rig.controller->session()->email, "new@example.com");
  const Json body = Json::parse(panel.lastBody());
  EXPECT_FALSE(body.contains("invite_code"));
  EXPECT_EQ(body["email_code"], "123456");
  // Registering signs in but does not remember the login.
  EXPECT_FALSE(test::runSync(rig.controller->readRememberedLogin()).has_value());
}

TEST(ZAvedoAccountOpsTest, ChangePasswordUpdatesTheRememberedLogin) {
  TestPanel panel(1);
  AccountOpsRig rig(panel);
  test::runSync(rig.controller->initialize());
  rig.controller->finishInitialization();
  test::runSync(rig.controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), true));
  ASSERT_TRUE(rig.controller->session());
  // The new password is the first argument and the current one the second. With a wrong current
  // password the remembered login must keep the old value, or the next automatic sign-in would
  // fail.
  EXPECT_EQ(rig.failureOf(rig.controller->changePassword(QStringLiteral("new-secret"), QStringLiteral("wrong"))), ZAvedoFailure::response);
  EXPECT_EQ(test::runSync(rig.controller->readRememberedLogin())->password, "secret");
  EXPECT_EQ(rig.failureOf(rig.controller->changePassword(QStringLiteral("new-secret"), QStringLiteral("secret"))), std::nullopt);
  EXPECT_EQ(test::runSync(rig.controller->readRememberedLogin())->password, "new-secret");
  test::runSync(rig.controller->forgetRememberedLogin());
  EXPECT_FALSE(test::runSync(rig.controller->readRememberedLogin()).has_value());
}

TEST(ZAvedoAccountOpsTest, ChangedPasswordSignsInNextTimeAndTheRememberedLoginFollowsWhateverTheCase) {
  TestPanel panel(1);
  AccountOpsRig rig(panel);
  rig.start();
  // Nothing to change without a session; the panel hears nothing.
  EXPECT_EQ(rig.failureOf(rig.controller->changePassword(QStringLiteral("new-secret"), QStringLiteral("secret"))),
            ZAvedoFailure::unauthorized);
  EXPECT_EQ(panel.hits(0, "/api/v1/user/changePassword"), 0);
  test::runSync(rig.controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), true));
  ASSERT_TRUE(rig.controller->session());
  // Remembered with another case than the session's e-mail: still the same account.
  test::runSync(rig.controller->store().writeRememberedLogin(rig.controller->session()->panel, QStringLiteral("User@Example.com"),
                                                             QStringLiteral("secret")));
  EXPECT_EQ(rig.failureOf(rig.controller->changePassword(QStringLiteral("new-secret"), QStringLiteral("secret"))), std::nullopt);
  EXPECT_FALSE(rig.controller->changingPassword());
  const auto remembered = test::runSync(rig.controller->readRememberedLogin());
  ASSERT_TRUE(remembered);
  EXPECT_EQ(remembered->email, "User@Example.com");  // kept as stored
  EXPECT_EQ(remembered->password, "new-secret");

  test::runSync(rig.controller->logout());
  // The old password must stop working. A refused login leaves no session and sets failure()
  // without throwing, which is why no failureOf() is needed here.
  test::runSync(rig.controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  EXPECT_FALSE(rig.controller->session());
  EXPECT_EQ(rig.controller->failure(), ZAvedoFailure::credentials);
  test::runSync(rig.controller->login(QStringLiteral("user@example.com"), QStringLiteral("new-secret"), false));
  EXPECT_TRUE(rig.controller->session());
}

TEST(ZAvedoAccountOpsTest, ChangePasswordFailuresCarryNoServerWordsAndNoPasswordIsLogged) {
  TestPanel panel(1);
  AccountOpsRig rig(panel);
  QStringList lines;
  // Collects the log lines of the whole run. The previous sink is kept and put back below, since
  // this one writes into a local list.
  const auto previous = commonPrint().setDebugSink([&](LogLevel, const QString& line) { lines << line; });
  rig.start();
  test::runSync(rig.controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), true));
  try {
    test::runSync(rig.controller->changePassword(QStringLiteral("pw-new-0001"), QStringLiteral("pw-wrong-0001")));
    ADD_FAILURE() << "a wrong current password was accepted";
  } catch (const ZAvedoException& e) {
    EXPECT_EQ(e.failure(), ZAvedoFailure::response);
    // The panel's own text is not passed on for a password change, so callers have to choose their
    // words from the failure kind.
    EXPECT_FALSE(e.serverMessage().has_value());
  }
  // A server error differs from a refusal: the client cannot tell whether the change took place,
  // so the result is uncertain and not response.
  panel.setFault(0, test::PanelFault::serverError);
  try {
    test::runSync(rig.controller->changePassword(QStringLiteral("pw-new-0002"), QStringLiteral("secret")));
    ADD_FAILURE() << "a failed server was taken for a change";
  } catch (const ZAvedoException& e) {
    EXPECT_EQ(e.failure(), ZAvedoFailure::uncertain);
  }
  // Cleared so that the sign-out below meets a working panel.
  panel.setFault(0, test::PanelFault::none);
  test::runSync(rig.controller->logout());
  commonPrint().setDebugSink(previous);
  for (const QString& line : lines) {
    // Matches anywhere in a line, and "secret" is an ordinary word: a log message that merely
    // contains it in lower case fails this test as well.
    for (const char* secret : {"secret", "pw-new-0001", "pw-wrong-0001", "pw-new-0002"}) {
      EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
    }
  }
}

TEST(ZAvedoAccountOpsTest, SignOutForgetsTheSessionSupportTokensAndCachedAnswersOfThatAccount) {
  TestPanel panel(1);
  panel.setSupportSync(Json{{"identityEnabled", true}, {"inboxId", "1"}}, Json{{"token", "t"}});
  // Preferences are needed here because the dismissals are kept there, while the session and the
  // support tokens live in the secret store.
  AccountOpsRig rig(panel, true);
  rig.start();
  test::runSync(rig.controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  ASSERT_TRUE(rig.controller->session());
  // Placed in the store by hand, so that the sign-out has tokens to remove whatever the support
  // calls above it do.
  test::runSync(rig.secrets->write(QString::fromLatin1(kZAvedoSupportTokensKey), QStringLiteral("{\"k\":{}}")));
  test::runSync(rig.controller->dismissSubscriptionReminders(std::nullopt, true));
  ASSERT_TRUE(rig.controller->reminderDismissals());
  (void)test::runSync(rig.controller->requestSupportSync(false));
  (void)test::runSync(rig.controller->requestSupportSync(false));
  EXPECT_EQ(panel.hits(0, "/api/v1/support-sync-lite/config"), 1);  // reused while signed in

  test::runSync(rig.controller->logout());
  EXPECT_FALSE(rig.controller->session());
  EXPECT_FALSE(rig.controller->subscription());
  EXPECT_FALSE(rig.controller->reminderDismissals());
  EXPECT_FALSE(test::runSync(rig.secrets->read(QString::fromLatin1(kZAvedoSessionKey))).has_value());
  EXPECT_FALSE(test::runSync(rig.secrets->read(QString::fromLatin1(kZAvedoSupportTokensKey))).has_value());
  // failureOf() takes a task without a result, so a small coroutine awaits the call and drops its
  // value. The closure lives until the end of this expression, and the task is run to its end
  // within it.
  EXPECT_EQ(rig.failureOf([&]() -> QCoro::Task<void> { (void)co_await rig.controller->requestSupportSync(false); }()),
            ZAvedoFailure::unauthorized);
  test::runSync(rig.controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  (void)test::runSync(rig.controller->requestSupportSync(false));
  // The same account signs in again, yet the earlier answer is not reused: one request before the
  // sign-out and one after it make 2.
  EXPECT_EQ(panel.hits(0, "/api/v1/support-sync-lite/config"), 2);  // asked again for the new sign-in
}

TEST(ZAvedoAccountOpsTest, ChangesToTheSecureStoreStartedTogetherAllLand) {
  // This test uses the store without a rig, so it has to install the key itself.
  LocalConfigEncryption::installKeyLoader(std::make_shared<AccountOpsKey>());
  QTemporaryDir dir;
  ZAvedoSealedFileSecretStore store(dir.filePath(QStringLiteral("secrets")));
  // Started without waiting, as the session and the support tokens are written by different owners.
  std::vector<QCoro::Task<void>> changes;
  // Seven changes are in flight before the first is awaited. If one worked from contents read
  // before another was stored, a value among k1 to k5 would be missing at the end.
  for (int i = 0; i < 6; ++i) changes.push_back(store.write(QStringLiteral("k%1").arg(i), QStringLiteral("v%1").arg(i)));
  changes.push_back(store.remove(QStringLiteral("k0")));
  for (auto& change : changes) test::runSync(std::move(change));
  // The removal was started after the write of the same key, so it has to win: changes take effect
  // in the order they were started.
  EXPECT_FALSE(test::runSync(store.read(QStringLiteral("k0"))).has_value());
  for (int i = 1; i < 6; ++i) EXPECT_EQ(test::runSync(store.read(QStringLiteral("k%1").arg(i))), QStringLiteral("v%1").arg(i));
}

// Subscription answers with a given expiry and usage.
Json planWith(std::optional<QDateTime> expiry, qint64 used, qint64 total) {
  // Usage is u + d against transfer_enable, so 96 of 100 is nearly used up and 10 of 100 is far
  // from it.
  Json j{{"plan_id", 1}, {"plan", {{"name", "Basic"}}}, {"u", used}, {"d", 0}, {"transfer_enable", total}};
  // A plan without an expiry gets an explicit JSON null, not a missing field.
  j["expired_at"] = expiry ? Json(expiry->toSecsSinceEpoch()) : Json();
  return j;
}

TEST(ZAvedoAccountOpsTest, ReminderDismissalsSurviveARestartAndRenewalOrResetArmsThemAgain) {
  TestPanel panel(1);
  // Built from whole seconds because the panel's answer carries seconds. A fraction would be lost
  // on the way and the expiries would no longer be equal.
  const QDateTime expiry = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 2 * 86400);
  panel.setSubscription(planWith(expiry, 96, 100));
  AccountOpsRig rig(panel, true);
  rig.start();
  // Nothing stored without a session or without anything to dismiss.
  test::runSync(rig.controller->dismissSubscriptionReminders(expiry, true));
  EXPECT_FALSE(rig.controller->reminderDismissals());
  test::runSync(rig.controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  // Signed in this time, but with neither an expiry nor the traffic flag there is nothing to keep.
  test::runSync(rig.controller->dismissSubscriptionReminders(std::nullopt, false));
  EXPECT_FALSE(rig.controller->reminderDismissals());

  test::runSync(rig.controller->dismissSubscriptionReminders(expiry, false));
  test::runSync(rig.controller->dismissSubscriptionReminders(std::nullopt, true));
  // The two calls add up: the second one names traffic alone and leaves the stored expiry in
  // place. The expiry is kept in milliseconds, hence the factor of 1000.
  const ZAvedoReminderDismissals both{.expiry = expiry.toSecsSinceEpoch() * 1000, .traffic = true};
  EXPECT_EQ(rig.controller->reminderDismissals(), both);

  // Started again: read from the preferences.
  rig.controller.reset();
  rig.controller = rig.make();
  rig.start();
  // No login after the restart: the session itself comes back from the secret store, and the
  // dismissals belong to it.
  ASSERT_TRUE(rig.controller->session());
  EXPECT_EQ(rig.controller->reminderDismissals(), both);

  // Same expiry, still almost used: both stay.
  test::runSync(rig.controller->refresh());
  EXPECT_EQ(rig.controller->reminderDismissals(), both);
  // A traffic reset: the traffic reminder is armed again, the expiry one stays.
  panel.setSubscription(planWith(expiry, 10, 100));
  test::runSync(rig.controller->refresh());
  // Usage fell from 96 to 10 of 100, so the traffic flag is cleared. The expiry is unchanged, so
  // its dismissal still applies.
  EXPECT_EQ(rig.controller->reminderDismissals(), (ZAvedoReminderDismissals{.expiry = both.expiry, .traffic = false}));
  // A renewal: nothing left, the key is removed.
  panel.setSubscription(planWith(expiry.addDays(30), 10, 100));
  test::runSync(rig.controller->refresh());
  EXPECT_FALSE(rig.controller->reminderDismissals());
  const QString key = SecureZAvedoStore::reminderKey(*rig.controller->session());
  // The controller's own state changes at once, but the stored key may go a little later, so this
  // polls.
  EXPECT_TRUE(test::spinUntil([&] { return !rig.prefs->getString(key).has_value(); }));
  // Gone from the file too, and the write finished before the folder goes.
  EXPECT_TRUE(test::spinUntil([&] {
    // Opened afresh on each try, so that each look sees the current file. Requiring that no write
    // is running also keeps the folder in use until the store is done with it.
    QFile file(rig.dir.filePath(QStringLiteral("prefs.json")));
    return file.open(QIODevice::ReadOnly) && !file.readAll().contains(key.toUtf8()) && !rig.prefsFile->writing();
  }));
}

// A refresh stores the new snapshot only once the reminders it arms again are stored: the
// session written after a renewal never sits beside the old dismissals.
TEST(ZAvedoAccountOpsTest, TheSnapshotIsStoredAfterTheRemindersAreArmedAgain) {
  TestPanel panel(1);
  const QDateTime expiry = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 2 * 86400);
  panel.setSubscription(planWith(expiry, 96, 100));
  AccountOpsRig rig(panel, true);
  rig.start();
  test::runSync(rig.controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  test::runSync(rig.controller->dismissSubscriptionReminders(expiry, true));
  const QString key = SecureZAvedoStore::reminderKey(*rig.controller->session());
  // The dismissal must really be stored first, otherwise its absence later would prove nothing.
  ASSERT_TRUE(rig.prefs->getString(key).has_value());
  // Finishes the writes of the login and the dismissal, so the hook set next records the refresh
  // and nothing older.
  test::runSync(rig.controller->drainStorage());

  std::vector<bool> dismissalsBesideSnapshot;
  // At each session write, notes whether the dismissal key is still in the preferences at that
  // moment.
  rig.secrets->onWrite = [&](const QString& written) {
    if (written == QString::fromLatin1(kZAvedoSessionKey)) dismissalsBesideSnapshot.push_back(rig.prefs->getString(key).has_value());
  };
  panel.setSubscription(planWith(expiry.addDays(30), 10, 100));
  test::runSync(rig.controller->refresh());
  // The refresh may return before its snapshot is written. Draining makes sure the hook has been
  // called before the list is compared.
  test::runSync(rig.controller->drainStorage());
  // The hook refers to locals declared after the rig, which are gone by the time the rig's
  // destructor drains the controller again.
  rig.secrets->onWrite = nullptr;
  // One entry that is false means a single session write, made after the key was removed. The
  // wrong order would give true, and a second write would give a second entry.
  EXPECT_EQ(dismissalsBesideSnapshot, std::vector<bool>{false});
}

}  // namespace
}  // namespace veldra
