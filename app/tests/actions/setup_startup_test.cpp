// Start-up status, profile switches and hot updates against a scripted core.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>

#include <csignal>

#include "actions_test_support.h"
#include "base/timing.h"

using namespace veldra;
using namespace veldra::test;

// Both passes submit the profile once, and autoRun decides the rest. With false no listener
// starts, the run time has no value and startPending is set; with true the listener starts once,
// the run time has a value and startPending is down. A new rig per pass lets the call counts begin
// at zero.
TEST(SetupStartup, StartUpLoadsTheProfileOrRunsWithAutoRun) {
  for (const bool autoRun : {false, true}) {
    ActionsRig rig;
    rig.addCustomProfile();
    rig.c().notifier(appSettingProvider).update([autoRun](AppSettingProps s) {
      s.autoRun = autoRun;
      return s;
    });
    runSync(rig.setup().initStatus());
    EXPECT_EQ(rig.scripted.count(CoreMethod::configSetup), 1);
    EXPECT_EQ(rig.c().read(runTimeProvider).has_value(), autoRun);
    EXPECT_EQ(rig.scripted.count(CoreMethod::listenerStart), autoRun ? 1 : 0);
    EXPECT_EQ(GlobalState::instance().startPending, !autoRun);
  }
}

TEST(SetupStartup, ProfileSwitchClearsTheFeedsAndAppliesEvenWhenUnchanged) {
  ActionsRig rig;
  rig.addCustomProfile();
  EXPECT_TRUE(runSync(rig.setup().fullSetup()));  // still initialising: nothing happens
  EXPECT_EQ(rig.scripted.count(CoreMethod::configSetup), 0);

  rig.c().notifier(initProvider).setState(true);
  // First submission. The full setup below must add another for the same profile, hence the
  // expected count of 1 + 1 = 2.
  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  rig.c().notifier(logsProvider).add(Log{});
  rig.c().notifier(requestCountProvider).setState(9);
  EXPECT_TRUE(runSync(rig.setup().fullSetup()));
  EXPECT_EQ(rig.scripted.count(CoreMethod::configSetup), 2);
  EXPECT_EQ(rig.c().read(logsProvider).size(), 0);
  EXPECT_EQ(rig.c().read(requestCountProvider), 0);
}

// The calls fall at 0, 200 and 400 ms, closer together than the debounce window, so each replaces
// the one before. The clock then stands at 600 and moves on to 1200 ms, by when the single update
// must have gone out with the last port, 7893.
TEST(SetupStartup, PortChangesWithinTheWindowGiveOneHotUpdate) {
  FakeClock clock;
  ScopedClock scoped(clock);
  Debouncer debouncer;
  ActionsRig rig;
  rig.env.debouncer = &debouncer;
  for (const qint64 port : {7891, 7892, 7893}) {
    rig.c().notifier(patchClashConfigProvider).update([port](PatchClashConfig p) {
      p.mixedPort = port;
      return p;
    });
    rig.setup().updateConfigDebounce();
    clock.advance(Millis(200));
  }
  clock.advance(Millis(600));
  ASSERT_TRUE(spinUntil([&] { return rig.scripted.count(CoreMethod::configUpdate) == 1; }));
  // The condition is never true, so this just keeps the event loop turning and gives a surplus
  // update time to show up before the count.
  spinUntil([] { return false; }, 50);
  EXPECT_EQ(rig.scripted.count(CoreMethod::configUpdate), 1);
  for (const auto& call : rig.scripted.calls) {
    if (call.method == CoreMethod::configUpdate) EXPECT_EQ(call.arguments["mixed-port"], 7893);
  }
}

// A geo database written only part-way (here the file size limit stands in for a full disk)
// leaves nothing that a later start would take as present: that start writes it whole.
TEST(SetupStartup, AGeoDatabaseCutShortIsNotLeftAsIfPresent) {
  ActionsRig rig;
  const QByteArray asset(4096, 'g');
  CoreController::Parts parts;
  parts.paths = rig.paths.get();
  parts.loadAsset = [asset](const QString&) { return asset; };
  CoreController controller(rig.scripted, std::move(parts));
  const QString home = runSync(rig.paths->homeDirPath());
  ASSERT_TRUE(QDir().mkpath(home));
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Only the soft limit is lowered, to 1000 bytes against an asset of 4096. The hard limit stays,
  // so the old value can be put back without extra rights.
  rlimit small = previous;
  small.rlim_cur = 1000;
  ::signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ would end the process by default. While it is ignored, a write past the limit fails
  // with an error that the code under test can report.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool failed = false;
  try {
    runSync(controller.initGeo());
  } catch (const std::exception&) {
    failed = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, SIG_DFL);
  EXPECT_TRUE(failed);
  for (const QString& name : CoreController::geoFileNames()) EXPECT_FALSE(QFileInfo::exists(home + "/" + name)) << name.toStdString();
  // With the limit lifted, the same controller must write the files again in full, 4096 bytes
  // each.
  runSync(controller.initGeo());
  for (const QString& name : CoreController::geoFileNames()) EXPECT_EQ(QFileInfo(home + "/" + name).size(), asset.size());
}
