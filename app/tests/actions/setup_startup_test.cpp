// Start-up status, profile switches and hot updates against a scripted core.

#include <gtest/gtest.h>

#include "actions_test_support.h"
#include "base/timing.h"

using namespace veldra;
using namespace veldra::test;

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
  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  rig.c().notifier(logsProvider).add(Log{});
  rig.c().notifier(requestCountProvider).setState(9);
  EXPECT_TRUE(runSync(rig.setup().fullSetup()));
  EXPECT_EQ(rig.scripted.count(CoreMethod::configSetup), 2);
  EXPECT_EQ(rig.c().read(logsProvider).size(), 0);
  EXPECT_EQ(rig.c().read(requestCountProvider), 0);
}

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
  spinUntil([] { return false; }, 50);
  EXPECT_EQ(rig.scripted.count(CoreMethod::configUpdate), 1);
  for (const auto& call : rig.scripted.calls) {
    if (call.method == CoreMethod::configUpdate) EXPECT_EQ(call.arguments["mixed-port"], 7893);
  }
}
