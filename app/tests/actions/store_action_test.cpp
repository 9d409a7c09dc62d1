// The debounced preferences save and the brightness and view size taken after a frame.

#include <gtest/gtest.h>

#include "actions/store_action.h"
#include "actions/system_action.h"
#include "actions_test_support.h"

using namespace veldra;
using namespace veldra::test;

// The calls come at 0 and 400 ms, so the save is due at 400 + 600 = 1000 ms. At 999 ms nothing may
// be saved yet, and one millisecond later exactly one save follows.
TEST(StoreAction, SavesOnce600MsAfterTheLastCallWithTheDocumentOfThatMoment) {
  FakeClock clock;
  ScopedClock scoped(clock);
  Debouncer debouncer;
  SystemHooks hooks;
  QList<Config> saved;
  hooks.saveConfig = [&](Config config) -> QCoro::Task<bool> {
    saved << config;
    co_return true;
  };
  ActionsRig rig({systemHooksProvider.overrideWithValue(&hooks)});
  rig.env.clock = &clock;
  rig.env.debouncer = &debouncer;
  StoreAction& store = rig.c().notifier(storeActionProvider);

  store.savePreferencesDebounce();
  clock.advance(Millis(400));
  store.savePreferencesDebounce();
  // Changed after the last debounce call. The save must still contain it, which shows that the
  // document is read when the timer fires and not when the save is requested.
  rig.c().notifier(appSettingProvider).update([](AppSettingProps s) {
    s.minimizeOnExit = !s.minimizeOnExit;
    return s;
  });
  clock.advance(Millis(599));
  EXPECT_TRUE(saved.isEmpty());
  clock.advance(Millis(1));
  // The save is a coroutine, so the loop may have to turn before its result is visible.
  ASSERT_TRUE(spinUntil([&] { return !saved.isEmpty(); }));
  EXPECT_EQ(saved.size(), 1);
  EXPECT_EQ(saved.first(), rig.c().read(configProvider));
}

TEST(ThemeAction, BrightnessAndViewSizeLandAfterTheFrame) {
  SystemHooks hooks;
  hooks.platformBrightness = [] { return Brightness::light; };
  ActionsRig rig({systemHooksProvider.overrideWithValue(&hooks)});
  std::vector<std::function<void()>> frame;
  // Collects the callbacks in place of a real frame, so the test decides when the frame ends.
  rig.env.afterFrame = [&](std::function<void()> fn) { frame.push_back(std::move(fn)); };
  ThemeAction& theme = rig.c().notifier(themeActionProvider);

  // The hook reports light, so starting from dark makes the later change visible.
  ASSERT_EQ(rig.c().read(systemBrightnessProvider), Brightness::dark);
  theme.updateBrightness();
  theme.updateViewSize(QSizeF(1280, 800));
  EXPECT_EQ(rig.c().read(systemBrightnessProvider), Brightness::dark);  // not before the frame
  // One callback for the brightness and one for the view size, both still waiting.
  ASSERT_EQ(frame.size(), 2u);
  for (auto& fn : frame) fn();
  EXPECT_EQ(rig.c().read(systemBrightnessProvider), Brightness::light);
  EXPECT_EQ(rig.c().read(viewSizeProvider), QSizeF(1280, 800));
}
