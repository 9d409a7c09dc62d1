// Profile actions against a local HTTPS subscription server and a core that validates
// files: downloads with their headers, updates that change nothing, failures that keep the
// stored file, QR codes, share links, automatic updates and deletion.

#include <gtest/gtest.h>

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include "profiles_action_test_support.h"
#include "enum/page_label.h"
#include "state/guarded_run.h"
#include "state/providers/runtime_providers.h"

using namespace veldra;
using namespace veldra::test;

namespace {

// An answer with the two headers the add reads: the usage figures and the file name that becomes
// the profile's label. The tests pass their own body.
ServedProfile officeSubscription(const QByteArray& body) {
  return ServedProfile{200,
                       body,
                       {{"subscription-userinfo", "upload=100; download=200; total=1000; expire=1893456000"},
                        {"content-disposition", "attachment; filename=\"Office.yaml\""}}};
}

}  // namespace

TEST(ProfilesActionTest, SubscriptionIsStoredLabelledWithUsageAndAnUnchangedUpdateChangesNothing) {
  ProfilesRig t;
  const QByteArray body = profilesTestConfig(QStringLiteral("hk"));
  t.serve("/sub", officeSubscription(body));
  runSync(t.profiles().addProfileFromLink(t.url(QStringLiteral("/sub"))));
  t.settle();

  // A failed add does not throw here but ends up in the alerts, so they are printed to show why
  // the list is empty.
  ASSERT_EQ(t.list().size(), 1) << t.alerts.join("; ").toStdString();
  const Profile stored = t.list().first();
  EXPECT_EQ(stored.type, ProfileType::url);
  // The label comes from the content-disposition header and keeps the extension.
  EXPECT_EQ(stored.label, QStringLiteral("Office.yaml"));
  ASSERT_TRUE(stored.subscriptionInfo);
  EXPECT_EQ(stored.subscriptionInfo->upload, 100);
  EXPECT_EQ(stored.subscriptionInfo->download, 200);
  EXPECT_EQ(stored.subscriptionInfo->total, 1000);
  EXPECT_EQ(stored.subscriptionInfo->expire, 1893456000);
  EXPECT_TRUE(stored.lastUpdateDate);
  // With no profile chosen before, the first one added becomes the current one, and the page
  // switches to the profiles.
  EXPECT_EQ(t.c().read(state::currentProfileIdProvider), stored.id);
  EXPECT_EQ(t.c().read(state::currentPageLabelProvider), PageLabel::profiles);
  EXPECT_EQ(profilesTestReadFile(t.profileFilePathOf(stored.id)), body);
  // The stored row carries the same record.
  const auto rows = runSync(t.rig.db->profilesDao().query().get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(toProfile(rows.front()).label, QStringLiteral("Office.yaml"));

  // Each change of the set is recorded because the key is there only while the update runs;
  // reading the provider afterwards would show nothing.
  QList<QSet<QString>> keysSeen;
  Subscription keys = t.c().listen(state::updatingKeysProvider,
                                   [&](const auto&, const QSet<QString>& k) { keysSeen << k; });
  runSync(t.profiles().updateProfile(stored, true));
  t.settle();
  ASSERT_EQ(t.list().size(), 1);
  Profile again = t.list().first();
  EXPECT_TRUE(again.lastUpdateDate);
  // The update may move its own date, so that field is copied over and all the others are compared
  // in one go.
  again.lastUpdateDate = stored.lastUpdateDate;
  EXPECT_EQ(again, stored);
  EXPECT_EQ(profilesTestReadFile(t.profileFilePathOf(stored.id)), body);
  // The folder holds just the final file, so the update left no temporary one beside it.
  EXPECT_EQ(t.profilesFolder(stored.id), QStringList{QString::number(stored.id) + ".yaml"});
  // One request for the add and one for the update: the result is unchanged because the same body
  // arrived, not because the download was skipped.
  EXPECT_EQ(t.hitCount("/sub"), 2);
  ASSERT_FALSE(keysSeen.isEmpty());
  EXPECT_TRUE(keysSeen.first().contains(profileUpdatingKey(stored.id)));
  EXPECT_TRUE(t.c().read(state::updatingKeysProvider).isEmpty());
}

// The first profile's choice is saved at once and before its row is written: a kill between
// the two leaves a choice that names no row (read at the next start as no profile, as ever),
// never a stored profile without the choice. The row waits for the save to end.
TEST(ProfilesActionTest, TheFirstProfilesChoiceIsSavedBeforeItsRow) {
  ProfilesRig t;
  bool held = true;
  // Stands for "not measured yet". The expected result is 0, so the initial value has to be
  // something else for the wait below to tell the two apart.
  std::size_t rowsWhileHeld = 99;
  // The rig's own save is kept and called from the replacement, so configurations are still
  // recorded in savedConfigs.
  const auto save = t.system.saveConfig;
  t.system.saveConfig = [&](Config config) -> QCoro::Task<bool> {
    // Read before the save runs, since the save itself adds to savedConfigs and the list would no
    // longer be empty afterwards. Only the first save is held back.
    const bool first = t.savedConfigs.isEmpty();
    auto saved = save(std::move(config));
    const bool ok = co_await saved;
    if (first) {
      // Killed here: the choice is on disk; the row must not be.
      while (held) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(5);
        co_await qCoro(&timer, &QTimer::timeout);
      }
      // Counted while the caller still waits for this save to return, which is the moment a row
      // written too early would show.
      rowsWhileHeld = (co_await t.rig.db->profilesDao().query().get()).size();
    }
    co_return ok;
  };
  t.serve("/sub", officeSubscription(profilesTestConfig(QStringLiteral("hk"))));
  runSync(t.profiles().addProfileFromLink(t.url(QStringLiteral("/sub"))));
  ASSERT_TRUE(spinUntil([&] { return !t.savedConfigs.isEmpty(); }, 5000)) << "saved at once, not a debounce later";
  // The profile is already in the list in memory while its row is still held back, so its id can
  // be compared with the saved choice.
  ASSERT_EQ(t.list().size(), 1);
  EXPECT_EQ(t.savedConfigs.first().first.currentProfileId, t.list().first().id);
  EXPECT_EQ(t.savedConfigs.first().second, 0u) << "the choice comes before the profile's row";
  // The condition is never true, so this simply runs the event loop for a while, giving a row that
  // does not wait the time to be written.
  spinUntil([] { return false; }, 50);
  held = false;
  // The measurement is taken in the held coroutine after it is released, so it has to be waited
  // for before it is checked.
  ASSERT_TRUE(spinUntil([&] { return rowsWhileHeld != 99; }, 5000));
  EXPECT_EQ(rowsWhileHeld, 0u) << "the row waited for the save";
  t.settle();
  EXPECT_EQ(runSync(t.rig.db->profilesDao().query().get()).size(), 1u);
  EXPECT_EQ(t.c().read(state::currentProfileIdProvider), t.list().first().id);

  // A later profile leaves the choice alone and saves nothing of its own.
  t.serve("/other", officeSubscription(profilesTestConfig(QStringLiteral("jp"))));
  runSync(t.profiles().addProfileFromLink(t.url(QStringLiteral("/other"))));
  t.settle();
  EXPECT_EQ(t.list().size(), 2);
  // Still the one save made for the first profile, although two profiles are now stored.
  EXPECT_EQ(t.savedConfigs.size(), 1);
}

// What such a kill leaves behind: a choice naming no stored profile. The next profile added
// takes the choice as the first one does, saved before its row.
TEST(ProfilesActionTest, AChoiceNamingNoStoredProfileCountsAsNone) {
  ProfilesRig t;
  // A choice is set, but no profile with this id exists. If only the presence of a choice were
  // tested, the new profile would not become the current one.
  t.c().notifier(state::currentProfileIdProvider).setState(qint64(424242));
  t.serve("/sub", officeSubscription(profilesTestConfig(QStringLiteral("hk"))));
  runSync(t.profiles().addProfileFromLink(t.url(QStringLiteral("/sub"))));
  ASSERT_TRUE(spinUntil([&] { return !t.savedConfigs.isEmpty(); }, 5000));
  t.settle();
  ASSERT_EQ(t.list().size(), 1);
  EXPECT_EQ(t.c().read(state::currentProfileIdProvider), t.list().first().id);
  // The replaced choice has to reach the saved configuration too, not only the state in memory.
  EXPECT_EQ(t.savedConfigs.first().first.currentProfileId, t.list().first().id);
  EXPECT_EQ(t.savedConfigs.first().second, 0u);
}

TEST(ProfilesActionTest, FailedUpdatesShowTheirMessageAndKeepTheStoredFileByteForByte) {
  const AppLocalizations l10n;
  struct Case {
    const char* name;
    ServedProfile answer;
    QString message;
  };
  // The failures come from three stages: the HTTP status, a redirect to an address that is not
  // fetched, and a body that downloads well but is refused as a configuration.
  const QList<Case> cases{
      {"not found", ServedProfile{404, "gone", {}}, l10n.networkNotFoundError(404)},
      {"redirect to a file", ServedProfile{302, "", {{"Location", "file:///etc/passwd"}}},
       l10n.networkConnectionError()},
      {"invalid configuration", ServedProfile{200, "just some words\n", {}}, kProfilesTestComplaint},
  };
  for (const Case& failing : cases) {
    SCOPED_TRACE(failing.name);
    // A new rig for each case keeps banners, files and hit counts from carrying over.
    ProfilesRig t;
    const QByteArray body = profilesTestConfig(QStringLiteral("kept"));
    t.serve("/sub", officeSubscription(body));
    runSync(t.profiles().addProfileFromLink(t.url(QStringLiteral("/sub"))));
    t.settle();
    ASSERT_EQ(t.list().size(), 1);
    const Profile before = t.list().first();

    // Replaces the good answer at the same address, so the add above succeeded and only the update
    // meets the failure.
    t.serve("/sub", failing.answer);
    // As the hot key runs it: a guarded run that shows the failure as a banner.
    std::function<QCoro::Task<bool>()> job = [&t]() -> QCoro::Task<bool> {
      co_await t.profiles().updateProfiles();
      co_return true;
    };
    // The job returns true only if the update does not throw. On a failure safeRun catches the
    // exception, shows the banner and gives back a result that tests as false.
    const auto done = runSync(state::GlobalState::instance().safeRun<bool>(std::move(job)));
    t.settle();
    EXPECT_FALSE(done);
    EXPECT_EQ(t.rig.banners, QList<QString>{failing.message});
    EXPECT_EQ(profilesTestReadFile(t.profileFilePathOf(before.id)), body);
    const Profile after = t.list().first();
    EXPECT_EQ(after.label, before.label);
    EXPECT_EQ(after.url, before.url);
    EXPECT_EQ(after.subscriptionInfo, before.subscriptionInfo);
    ASSERT_TRUE(after.lastUpdateDate);
    // Compared in whole seconds, so a shift of less than a second would not be noticed.
    EXPECT_EQ(after.lastUpdateDate->toSecsSinceEpoch(), before.lastUpdateDate->toSecsSinceEpoch());
    // No candidate file (it may hold credentials) stays behind.
    EXPECT_EQ(t.profilesFolder(before.id), QStringList{QString::number(before.id) + ".yaml"});
    // The updating mark has to be cleared on the failing path as well, or the profile would keep
    // showing as being updated.
    EXPECT_TRUE(t.c().read(state::updatingKeysProvider).isEmpty());
  }
}

TEST(ProfilesActionTest, QrCodeWithASubscriptionAddsItAndAnyOtherCodeShowsTheUploadMessage) {
  ProfilesRig t;
  t.serve("/qr", officeSubscription(profilesTestConfig(QStringLiteral("qr"))));
  // Several codes can be read in one go. The one that could not be decoded and the plain text are
  // passed over, and the third, a link, is added without a banner.
  t.seams->qrTexts = {std::nullopt, QStringLiteral("hello there"), t.url(QStringLiteral("/qr"))};
  runSync(t.profiles().addProfileFormQrCode());
  t.settle();
  ASSERT_EQ(t.list().size(), 1);
  EXPECT_EQ(t.list().first().url, t.url(QStringLiteral("/qr")));
  EXPECT_TRUE(t.rig.banners.isEmpty());

  // A readable code that holds no link counts as invalid: a banner is shown, and the hit count
  // proves that nothing was fetched.
  t.seams->qrTexts = {QStringLiteral("WIFI:S:home;T:WPA;P:secret;;")};
  runSync(t.profiles().addProfileFormQrCode());
  t.settle();
  EXPECT_EQ(t.list().size(), 1);
  EXPECT_EQ(t.rig.banners, QList<QString>{AppLocalizations().pleaseUploadValidQrcode()});
  EXPECT_EQ(t.hitCount("/qr"), 1);

  // Nothing was picked, which is a cancel and not an error, so the banner count stays at the one
  // from before.
  t.seams->qrPicked = false;
  runSync(t.profiles().addProfileFormQrCode());
  EXPECT_EQ(t.rig.banners.size(), 1);
}

TEST(ProfilesActionTest, RejectedAddShowsTheAlertAndStoresNothing) {
  ProfilesRig t;
  // The download itself succeeds with status 200, but the root of the document is a list, so it is
  // the validation that refuses it.
  t.serve("/bad", ServedProfile{200, "- not\n- a map\n", {}});
  runSync(t.profiles().addProfileFromLink(t.url(QStringLiteral("/bad"))));
  t.settle();
  EXPECT_TRUE(t.list().isEmpty());
  EXPECT_EQ(t.alerts, QList<QString>{kProfilesTestComplaint});
  // The choice belongs to a stored profile, so a refused add must leave it unset.
  EXPECT_FALSE(t.c().read(state::currentProfileIdProvider));
}

TEST(ProfilesActionTest, BatchOfLinksGivesOneProfilePerSubscriptionAndOneForAllShareLinks) {
  ProfilesRig t;
  t.serve("/a", officeSubscription(profilesTestConfig(QStringLiteral("a"))));
  t.serve("/b", ServedProfile{200, profilesTestConfig(QStringLiteral("b")), {}});
  // Two subscriptions and three share links are mixed on purpose. Each subscription becomes a url
  // profile, and the share links are gathered into one file profile wherever they stand, which
  // gives three.
  runSync(t.profiles().addProfilesFromLinks({t.url(QStringLiteral("/a")), QStringLiteral("ss://x#DIRECT"),
                                             QStringLiteral("trojan://y#a"), t.url(QStringLiteral("/b")),
                                             QStringLiteral("ss://z#-3")}));
  t.settle();
  const state::ProfileList added = t.list();
  ASSERT_EQ(added.size(), 3) << t.rig.banners.join("; ").toStdString();
  const auto shared = std::find_if(added.begin(), added.end(),
                                   [](const Profile& p) { return p.type == ProfileType::file; });
  ASSERT_NE(shared, added.end());
  // The label takes the first proxy's name and the total. The three links give four proxies, as
  // the names read back below show.
  EXPECT_EQ(shared->label, QStringLiteral("DIRECT-01 and others (4 proxies)"));
  const Json doc = loadPlainYaml(QString::fromUtf8(profilesTestReadFile(t.profileFilePathOf(shared->id))));
  QStringList names;
  for (const auto& p : doc["proxies"]) names << QString::fromStdString(p["name"].get<std::string>());
  // Names must be usable in a configuration: DIRECT is a built-in name and becomes DIRECT-01, and
  // a second proxy called a becomes a-01.
  EXPECT_EQ(names, (QStringList{"DIRECT-01", "a", "a-01", "ss.example"}));
  QSet<QString> urls;
  for (const Profile& p : t.list()) urls << p.url;
  EXPECT_TRUE(urls.contains(t.url(QStringLiteral("/b"))));
  EXPECT_TRUE(t.rig.banners.isEmpty());
}

TEST(ProfilesActionTest, ShareLinksWithoutProxiesFailWithTheirMessage) {
  ProfilesRig t;
  // A single add reports through the alert, while the batch below reports through a banner.
  runSync(t.profiles().addProfileFromLink(QStringLiteral("vless://nothing")));
  EXPECT_EQ(t.alerts, QList<QString>{AppLocalizations().shareLinksInvalid()});
  // One unreadable share link fails the whole group: the readable link next to it is not stored
  // either, and the banner names the link at fault.
  runSync(t.profiles().addProfilesFromLinks({QStringLiteral("ss://one#x"), QStringLiteral("vless://nothing")}));
  t.settle();
  EXPECT_TRUE(t.list().isEmpty());
  ASSERT_EQ(t.rig.banners.size(), 1);
  EXPECT_TRUE(t.rig.banners.first().contains(AppLocalizations().shareLinkUnreadable(QStringLiteral("vless://nothing"))));
}

TEST(ProfilesActionTest, EncryptedSubscriptionUsesTheStoredIdentityAndAsksOnlyWhenMissing) {
  ProfilesRig t;
  const QByteArray plain = profilesTestConfig(QStringLiteral("sealed"));
  // The armor header in front marks the body as encrypted. What must end up in the file is the
  // plain configuration without it.
  t.serve("/age", ServedProfile{200, kAgeArmorBegin + plain, {}});

  // No identity: asked once; cancelling shows the missing-identity error and stores nothing.
  runSync(t.profiles().addProfileFromLink(t.url(QStringLiteral("/age"))));
  EXPECT_EQ(t.seams->identityAsks, 1);
  EXPECT_EQ(t.alerts.size(), 1);
  EXPECT_TRUE(t.list().isEmpty());

  // The typed identity is kept with the profile and used again by the update, unasked.
  t.seams->identity = QStringLiteral("  ") + kProfilesTestIdentity + QStringLiteral(" ");
  runSync(t.profiles().addProfileFromLink(t.url(QStringLiteral("/age"))));
  t.settle();
  ASSERT_EQ(t.list().size(), 1) << t.alerts.join("; ").toStdString();
  const Profile stored = t.list().first();
  EXPECT_EQ(stored.ageSecretKey, kProfilesTestIdentity);
  EXPECT_EQ(profilesTestReadFile(t.profileFilePathOf(stored.id)), plain);
  runSync(t.profiles().updateProfile(stored));
  // Two questions in all, one cancelled and one answered. The update in between took the key from
  // the profile and did not ask.
  EXPECT_EQ(t.seams->identityAsks, 2);
  EXPECT_EQ(profilesTestReadFile(t.profileFilePathOf(stored.id)), plain);
  // The identity is stored with the profile's row.
  const auto rows = runSync(t.rig.db->profilesDao().query().get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(toProfile(rows.front()).ageSecretKey, kProfilesTestIdentity);
}

TEST(ProfilesActionTest, AutomaticUpdateTakesOnlyDueSubscriptionsOneAfterAnother) {
  FakeClock clock;  // outlives the rig that reads it
  ProfilesRig t;
  t.rig.env.clock = &clock;
  for (const char* path : {"/never", "/exact", "/late", "/off"})
    t.serve(path, ServedProfile{200, profilesTestConfig(QStringLiteral("p")), {}});
  t.serve("/broken", ServedProfile{500, "", {}});
  // Puts a profile straight into the list without downloading it, so each address starts with no
  // hits and any hit comes from the automatic update.
  auto make = [&](const char* path, std::optional<QDateTime> last, bool autoUpdate = true) {
    Profile p = Profile::normal(QString::fromLatin1(path), t.url(QString::fromLatin1(path)));
    p.lastUpdateDate = last;
    p.autoUpdate = autoUpdate;
    t.profiles().putProfile(p);
    return p;
  };
  const QDateTime now = clock.now();
  // The failing subscription is put in along with the ones that are due, so its error must not
  // keep the others from being updated.
  make("/broken", std::nullopt);
  make("/never", std::nullopt);
  // The limit is one day, 86400 seconds, and has to be exceeded: exactly a day old is not due, one
  // second more is. A profile that was never updated is due at once.
  make("/exact", now.addSecs(-86400));
  make("/late", now.addSecs(-86401));
  make("/off", std::nullopt, false);
  // A profile without an address has nothing to download. It is included so that the run has to
  // pass over it without an error.
  Profile file = Profile::normal(QStringLiteral("local"));
  t.profiles().putProfile(file);
  t.settle();

  test::LogCapture log;
  runSync(t.profiles().autoUpdateProfiles());
  t.settle();
  EXPECT_EQ(t.hitCount("/broken"), 1);
  EXPECT_EQ(t.hitCount("/never"), 1);
  EXPECT_EQ(t.hitCount("/exact"), 0);
  EXPECT_EQ(t.hitCount("/late"), 1);
  EXPECT_EQ(t.hitCount("/off"), 0);
  EXPECT_TRUE(t.rig.banners.isEmpty());
  EXPECT_TRUE(t.alerts.isEmpty());
  // The error answer of /broken shows up only in the log; a run nobody started by hand raises
  // neither a banner nor an alert.
  EXPECT_FALSE(log.lines(LogLevel::warning).isEmpty());
}

TEST(ProfilesActionTest, DeletingMovesTheCurrentProfileAndClearsFileAndCore) {
  ProfilesRig t;
  Profile a = Profile::normal(QStringLiteral("a"));
  Profile b = Profile::normal(QStringLiteral("b"));
  // Saving the bytes returns the profile to go on with, and that returned value is what is put
  // into the list, not the one passed in.
  a = runSync(t.profiles().saveProfileBytes(a, profilesTestConfig(QStringLiteral("a"))));
  b = runSync(t.profiles().saveProfileBytes(b, profilesTestConfig(QStringLiteral("b"))));
  t.profiles().putProfile(a);
  t.profiles().putProfile(b);
  t.settle();
  // Profile a was put first and so became the current one; putting b did not change that.
  ASSERT_EQ(t.c().read(state::currentProfileIdProvider), a.id);

  // Deleting a profile that is not the current one removes its file and leaves the choice alone.
  runSync(t.profiles().deleteProfile(b.id));
  EXPECT_EQ(t.c().read(state::currentProfileIdProvider), a.id);
  EXPECT_FALSE(QFileInfo::exists(t.profileFilePathOf(b.id)));

  runSync(t.profiles().deleteProfile(a.id));
  // The last profile is gone, so there is none to move to and the choice becomes empty instead of
  // keeping a deleted id.
  EXPECT_FALSE(t.c().read(state::currentProfileIdProvider));
  EXPECT_FALSE(QFileInfo::exists(t.profileFilePathOf(a.id)));
  EXPECT_TRUE(t.list().isEmpty());
  // The core is told once for each deleted profile, whether or not it was the current one.
  EXPECT_EQ(t.rig.scripted.count(CoreMethod::profileClearEffect), 2);
  const auto rows = runSync(t.rig.db->profilesDao().query().get());
  EXPECT_TRUE(rows.empty());
}

TEST(ProfilesActionTest, UpdateOfAProfileDeletedMeanwhileLeavesNoFile) {
  ProfilesRig t;
  // The server holds back its answer for this path until release is set, which leaves time to
  // delete the profile in the middle of the download.
  t.stallPath = "/slow";
  t.serve("/slow", ServedProfile{200, profilesTestConfig(QStringLiteral("slow")), {}});
  Profile p = Profile::normal(QStringLiteral("slow"), t.url(QStringLiteral("/slow")));
  t.profiles().putProfile(p);
  t.settle();
  auto update = t.profiles().updateProfile(p, true);
  // Deleting before the request has arrived would test a different case, so the test first makes
  // sure that the download is under way.
  ASSERT_TRUE(spinUntil([&] { return t.stallArrived.load(); }));
  runSync(t.profiles().deleteProfile(p.id));
  t.release = true;
  // The update has to finish without an exception. Its data arrives for a profile that no longer
  // exists, and writing it would leave a file that belongs to nothing.
  runSync(std::move(update));
  EXPECT_FALSE(QFileInfo::exists(t.profileFilePathOf(p.id)));
  EXPECT_TRUE(t.list().isEmpty());
}

TEST(ProfilesActionTest, SelectedMapAndTouchWriteOnlyOnChange) {
  FakeClock clock(QDateTime::currentDateTimeUtc());  // outlives the rig that reads it
  ProfilesRig t;
  t.rig.env.clock = &clock;
  const qint64 id = t.profiles().addCustomProfile(QStringLiteral("mine"));
  t.settle();
  t.profiles().updateCurrentSelectedMap(QStringLiteral("Out"), QStringLiteral("hk"));
  EXPECT_EQ(t.list().first().selectedMap.value(QStringLiteral("Out")), QStringLiteral("hk"));
  int changes = 0;
  // Listening starts after the first selection, so the counter sees only what the repeated one
  // does.
  Subscription watch = t.c().listen(state::profilesProvider, [&](const auto&, const auto&) { ++changes; });
  // The same group and proxy again: the stored map already holds this value, so no listener may be
  // told of a change.
  t.profiles().updateCurrentSelectedMap(QStringLiteral("Out"), QStringLiteral("hk"));
  EXPECT_EQ(changes, 0);
  // Moves the clock on so that the touch has a new time to write; the stored date is in local
  // time, hence the conversion.
  clock.advance(Millis(5000));
  t.profiles().touchProfile(id);
  EXPECT_EQ(t.list().first().lastUpdateDate, clock.now().toLocalTime());
  // No profile has this id, and the touch has to pass without an error.
  t.profiles().touchProfile(id + 1);
  t.settle();
}
