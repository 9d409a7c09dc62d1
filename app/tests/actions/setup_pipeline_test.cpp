// The setup pipeline against a scripted core: skip rule, sealing, rejection, debounce.

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "actions_test_support.h"
#include "actions/profiles_action.h"
#include "base/timing.h"

using namespace veldra;
using namespace veldra::test;

namespace {

// The count is a running total for the rig, so tests expect 1, then 2, and an apply that was
// skipped shows as a total that did not move.
int setupCalls(ActionsRig& rig) { return rig.scripted.count(CoreMethod::configSetup); }

}  // namespace

TEST(SetupPipeline, UnchangedProfileSkipsWriteAndCoreUntilForced) {
  ActionsRig rig;
  rig.addCustomProfile();
  EXPECT_TRUE(runSync(rig.setup().applyProfile()));
  ASSERT_EQ(setupCalls(rig), 1);
  const QByteArray first = rig.configBytes();
  EXPECT_TRUE(LocalConfigEncryption::isEncrypted(first));
  ASSERT_TRUE(GlobalState::instance().appliedConfigMd5.has_value());

  EXPECT_TRUE(runSync(rig.setup().applyProfile()));
  EXPECT_EQ(setupCalls(rig), 1);
  // A fresh nonce would change the bytes: identical bytes mean nothing was written.
  EXPECT_EQ(rig.configBytes(), first);
  // inputsApplied only answers whether the present inputs match the last successful setup. A
  // skipped apply must leave that answer true.
  EXPECT_TRUE(runSync(rig.setup().inputsApplied()));

  // The second argument is the force: with the same inputs the total goes from 1 to 2, and the
  // file is sealed again under a new nonce.
  EXPECT_TRUE(runSync(rig.setup().applyProfile(false, true)));
  EXPECT_EQ(setupCalls(rig), 2);
  EXPECT_NE(rig.configBytes(), first);
}

// The database keeps a profile's update time in whole seconds, so two saves of its file within
// one second store the same time: the second save still has to count as a change.
TEST(SetupPipeline, ASecondSaveOfTheFileWithinOneSecondIsAChange) {
  FakeClock clock;  // stands still: both saves happen at one instant
  ScopedClock scoped(clock);
  ActionsRig rig;
  // The rig keeps a plain pointer to the clock, so the clock is declared before the rig and is
  // destroyed after it.
  rig.env.clock = &clock;
  // The core reads the file itself and names it by its digest, as the real one does.
  rig.scripted.answer = [](CoreMethod m, const Json& args) -> Json {
    // Only the profile request is answered from the file. The other methods keep the default
    // answers, so the rest of the setup behaves as in the other tests.
    if (m != CoreMethod::profileBase) return ScriptedCore::defaultAnswer(m);
    QFile file(QString::fromStdString(args["path"].get<std::string>()));
    if (!file.open(QIODevice::ReadOnly)) throw CoreMethodException("profile_unreadable", "cannot read the profile");
    const QByteArray digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
    return Json{{"config", Json::object()}, {"digest", digest.toStdString()}};
  };
  Profile profile = Profile::normal(QStringLiteral("local"));
  profile.type = ProfileType::file;
  auto& profiles = rig.c().notifier(profilesActionProvider);
  // A save is complete only when the database writes behind it are done. The lambda returns false
  // if the wait runs out, so a stuck write fails the test at the call.
  auto save = [&](const QByteArray& yaml) {
    profiles.putProfile(runSync(profiles.saveProfileBytes(profile, yaml)));
    return spinUntil([&] { return rig.c().notifier(profilesProvider).pendingWrites() == 0; });
  };
  ASSERT_TRUE(save("rules:\n  - MATCH,DIRECT\n"));
  // The profile becomes current after its first save, so the apply below already finds a file to
  // read.
  rig.c().notifier(currentProfileIdProvider).setState(profile.id);
  ASSERT_TRUE(runSync(rig.setup().applyProfile())) << rig.banners.join("; ").toStdString();
  ASSERT_EQ(setupCalls(rig), 1);
  EXPECT_TRUE(runSync(rig.setup().inputsApplied()));

  // Only the rule's target differs, and the standing clock gives both saves the same time. The
  // digest of the content is what can tell them apart.
  ASSERT_TRUE(save("rules:\n  - MATCH,REJECT\n"));
  // What the profile editor's closing asks before it applies the profile again.
  EXPECT_FALSE(runSync(rig.setup().inputsApplied()));
  // No force is passed: the changed content alone has to take the total from 1 to 2.
  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  EXPECT_EQ(setupCalls(rig), 2);
  EXPECT_TRUE(runSync(rig.setup().inputsApplied()));

  // Saving the same bytes again is no change.
  ASSERT_TRUE(save("rules:\n  - MATCH,REJECT\n"));
  EXPECT_TRUE(runSync(rig.setup().inputsApplied()));
}

// The inputs stay as they were applied, so a second setup can only come from looking at the file
// on disk. Matching inputs are not enough for a skip: the file must also still be sealed.
TEST(SetupPipeline, PlainTextConfigurationNeverSatisfiesTheSkip) {
  ActionsRig rig;
  rig.addCustomProfile();
  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  QFile plain(rig.configFile());
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.write("mixed-port: 7890\n");
  // Closing flushes Qt's write buffer, so the apply below reads the plain text and not an empty
  // file.
  plain.close();
  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  EXPECT_EQ(setupCalls(rig), 2);
  EXPECT_TRUE(LocalConfigEncryption::isEncrypted(rig.configBytes()));
}

TEST(SetupPipeline, MissingKeyFailsClosedWithoutWritingClearText) {
  ActionsRig rig;
  rig.addCustomProfile();
  // The key goes before the first apply, so no sealed file from an earlier success can hide a
  // write in clear text.
  rig.keys->key.reset();
  EXPECT_FALSE(runSync(rig.setup().applyProfile()));
  EXPECT_FALSE(QFile::exists(rig.configFile()));
  EXPECT_EQ(setupCalls(rig), 0);
  ASSERT_EQ(rig.banners.size(), 1);
  EXPECT_TRUE(rig.banners[0].contains("local configuration key is unavailable")) << rig.banners[0].toStdString();
  // A failed apply must leave no digest behind. With one, the unforced retry below could be taken
  // for unchanged and skipped.
  EXPECT_FALSE(GlobalState::instance().appliedConfigMd5.has_value());

  // Once the key is back the same request goes through.
  rig.keys->key = QByteArray(32, '\x22');
  EXPECT_TRUE(runSync(rig.setup().applyProfile()));
  EXPECT_TRUE(LocalConfigEncryption::isEncrypted(rig.configBytes()));
}

TEST(SetupPipeline, RejectedConfigurationShowsTheCoresWordsAndZeroCounts) {
  ActionsRig rig;
  rig.addCustomProfile();
  // Only the setup call fails. The steps before it get default answers, so the configuration is
  // built and sent before the core refuses it.
  rig.scripted.answer = [](CoreMethod m, const Json&) -> Json {
    if (m == CoreMethod::configSetup) throw CoreMethodException("config_rejected", "rule 3: unknown proxy \"x\"");
    return ScriptedCore::defaultAnswer(m);
  };
  EXPECT_FALSE(runSync(rig.setup().applyProfile()));
  ASSERT_FALSE(rig.banners.isEmpty());
  EXPECT_EQ(rig.banners.last(), QStringLiteral("rule 3: unknown proxy \"x\""));
  // The counts are present but zero, which differs from an empty optional: a refused setup is a
  // known result with nothing loaded.
  EXPECT_EQ(GlobalState::instance().appliedCounts, std::optional<state::AppliedCounts>(state::AppliedCounts{}));
  EXPECT_FALSE(GlobalState::instance().appliedConfigMd5.has_value());
  EXPECT_EQ(rig.scripted.count(CoreMethod::providerList), 1);  // reloaded after the rejection
  EXPECT_FALSE(runSync(rig.setup().inputsApplied()));
}

TEST(SetupPipeline, NoProfileAtAllSetsUpAnEmptyConfiguration) {
  ActionsRig rig;
  // The capture starts before the apply because the expected line is logged while the apply runs.
  LogCapture logs;
  // An absent profile is not an error: the apply succeeds, and an empty configuration is still
  // sealed and sent like any other.
  EXPECT_TRUE(runSync(rig.setup().applyProfile()));
  EXPECT_TRUE(logs.lines().contains("[APP] setup ===> null"));
  EXPECT_EQ(setupCalls(rig), 1);
  EXPECT_TRUE(LocalConfigEncryption::isEncrypted(rig.configBytes()));
}

TEST(SetupPipeline, MissingCurrentProfileFallsBackToTheFirst) {
  ActionsRig rig;
  const Profile first = rig.addCustomProfile("first");
  // The one stored profile has first.id, so first.id + 999 names nothing and forces the fallback.
  rig.c().notifier(currentProfileIdProvider).setState(first.id + 999);
  LogCapture logs;
  EXPECT_TRUE(runSync(rig.setup().applyProfile()));
  // The fallback is written back to the provider, so later readers see the profile that was really
  // set up and not the missing id.
  EXPECT_EQ(rig.c().read(currentProfileIdProvider), std::optional<qint64>(first.id));
  const QString expected = QStringLiteral("[APP] profile %1 is missing, falling back to %2").arg(first.id + 999).arg(first.id);
  EXPECT_TRUE(logs.lines().contains(expected));
}

TEST(SetupPipeline, DebounceWindowFollowsTheLastSetupClamped) {
  struct Case {
    qint64 setupMs;
    qint64 windowMs;
  };
  // The window is the duration of the last setup held between 2000 and 10000 ms: 30000 is cut to
  // 10000, 4000 stays, and 500 is raised to 2000. Before any setup it is the lower bound.
  for (const Case& k : {Case{30000, 10000}, Case{4000, 4000}, Case{500, 2000}}) {
    FakeClock clock;
    ActionsRig rig;
    rig.env.clock = &clock;
    EXPECT_EQ(rig.setup().debounceWindow(), Millis(2000));
    rig.scripted.answer = [&clock, k](CoreMethod m, const Json&) -> Json {
      // Time moves only inside the core's setup call, so the duration measured by the pipeline is
      // exactly setupMs, however long the test really takes.
      if (m == CoreMethod::configSetup) clock.advance(Millis(k.setupMs));
      return ScriptedCore::defaultAnswer(m);
    };
    ASSERT_TRUE(runSync(rig.setup().applyProfile()));
    EXPECT_EQ(rig.setup().debounceWindow(), Millis(k.windowMs)) << k.setupMs;
  }
}

TEST(SetupPipeline, DebouncedBurstGivesOneSilentForcedApply) {
  FakeClock clock;
  ScopedClock scoped(clock);
  Debouncer debouncer;
  ActionsRig rig;
  rig.env.clock = &clock;
  // The environment holds plain pointers to the clock and the debouncer, so both are declared
  // before the rig and outlive it.
  rig.env.debouncer = &debouncer;
  rig.addCustomProfile();
  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  ASSERT_EQ(setupCalls(rig), 1);
  // The first setup took no fake time, so the window is 2000 ms. The calls come at 0, 500 and 1000
  // ms, and each restarts the wait, which puts the apply at 3000 ms.
  rig.setup().applyProfileDebounce(false);
  clock.advance(Millis(500));
  rig.setup().applyProfileDebounce(true);
  clock.advance(Millis(500));
  rig.setup().applyProfileDebounce(false);
  // One true within the burst is enough: the last call passes false and must not cancel the force
  // asked for before it.
  EXPECT_TRUE(rig.setup().pendingForce());
  // This reaches 2999 ms, past the end of the first two calls' own windows (2000 and 2500), so an
  // unchanged total shows that those waits were replaced.
  clock.advance(Millis(1999));
  EXPECT_EQ(setupCalls(rig), 1);
  clock.advance(Millis(1));
  // Unchanged inputs: only the force can make this call reach the core.
  EXPECT_TRUE(spinUntil([&] { return setupCalls(rig) == 2; }));
  EXPECT_FALSE(rig.setup().pendingForce());
  // The condition is never met, so this only keeps the event loop turning for a while, giving an
  // unwanted second apply the chance to show up.
  spinUntil([] { return false; }, 100);
  EXPECT_EQ(setupCalls(rig), 2);
}

TEST(SetupPipeline, ClearingTheConfigurationOnlyWithoutAProfile) {
  ActionsRig rig;
  const Profile p = rig.addCustomProfile();
  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  // With a current profile the call must change nothing: both the sealed file and the applied
  // digest stay.
  runSync(rig.setup().clearInactiveRuntimeConfig());
  EXPECT_TRUE(QFile::exists(rig.configFile()));
  EXPECT_TRUE(GlobalState::instance().appliedConfigMd5.has_value());

  rig.c().notifier(currentProfileIdProvider).setState(std::nullopt);
  runSync(rig.setup().clearInactiveRuntimeConfig());
  EXPECT_FALSE(QFile::exists(rig.configFile()));  // core not connected: the file goes
  EXPECT_FALSE(GlobalState::instance().appliedConfigMd5.has_value());

  rig.c().notifier(coreStatusProvider).setState(CoreStatus::connected);
  runSync(rig.setup().clearInactiveRuntimeConfig());
  // The total covers the whole test, so 1 also proves that the two earlier calls, made before the
  // core was connected, sent no clear request.
  EXPECT_EQ(rig.scripted.count(CoreMethod::configClear), 1);
  (void)p;
}

TEST(SetupPipeline, EffectivePatchKeepsOnlyWhatMayRun) {
  struct Case {
    bool safeMode;
    bool tun;
    TunAuthorizationState auth;
    QString secret;
    FindProcessMode find;
    bool tunOut;
    ExternalControllerStatus controllerOut;
    FindProcessMode findOut;
    bool geoOut;
    qint64 intervalOut;
  };
  // Safe mode wins over an authorized tun and a set secret: tun, controller and geo update are all
  // off. Without it, authorization lets tun through and a secret lets the controller open. In the
  // last row both are lacking, so both are shut, while a process mode of always is kept.
  const Case cases[] = {
      {true, true, TunAuthorizationState::authorized, "s", FindProcessMode::off, false, ExternalControllerStatus::close,
       FindProcessMode::off, false, 24},
      {false, true, TunAuthorizationState::authorized, "s", FindProcessMode::off, true, ExternalControllerStatus::open,
       FindProcessMode::strict, true, 720},
      {false, true, TunAuthorizationState::unauthorized, "", FindProcessMode::always, false,
       ExternalControllerStatus::close, FindProcessMode::always, true, 720},
  };
  for (const Case& k : cases) {
    ActionsRig rig({safeModeProvider.overrideWithValue(k.safeMode)});
    rig.c().notifier(authorizedTunEnableProvider).setState(k.auth);
    PatchClashConfig patch;
    patch.tun.enable = k.tun;
    patch.secret = k.secret;
    // The controller is asked to be open in every row, so a closed result is the decision of
    // effectivePatchConfig.
    patch.externalController = ExternalControllerStatus::open;
    patch.findProcessMode = k.find;
    const PatchClashConfig out = rig.setup().effectivePatchConfig(patch);
    EXPECT_EQ(out.tun.enable, k.tunOut);
    EXPECT_EQ(out.externalController, k.controllerOut);
    EXPECT_EQ(out.findProcessMode, k.findOut);
    EXPECT_EQ(out.geoAutoUpdate, k.geoOut);
    EXPECT_EQ(out.geoUpdateInterval, k.intervalOut);
    // The secret passes through unchanged even when the controller is closed.
    EXPECT_EQ(out.secret, k.secret);
  }
}
