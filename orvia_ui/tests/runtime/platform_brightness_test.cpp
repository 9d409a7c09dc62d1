// The desktop's light/dark preference through the XDG desktop portal: a private D-Bus with the
// portal stand-in (python3-dbusmock, scripts/portal_settings_mock.py) answering "color-scheme".
// The preference is read at start, followed while it changes, and the frame's "system" mode
// turns dark without a restart. Skipped only where there is no dbus-daemon.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/platform_brightness.h"
#include "orvia_ui/tests/support/portal_bus.h"

namespace orvia {
namespace portaltest {

PlatformBrightness::Options onBus(const PortalBus& bus, std::optional<bool> settings) {
  PlatformBrightness::Options o;
  o.busAddress = bus.address();
  o.readSettings = [settings] { return settings; };
  return o;
}

TEST(PlatformBrightnessPortalTest, ReadAtStartAndFollowedWhileItChanges) {
  PortalBus bus;
  START_PORTAL_BUS(bus);
  ASSERT_EQ(bus.startPortal(1), QString());
  // A running portal answers before anything is shown; its answer beats the settings files.
  PlatformBrightness source(onBus(bus, false));
  EXPECT_TRUE(source.portalAnswered());
  EXPECT_TRUE(source.isDark());
  int changes = 0;
  Subscription sub = source.listen([&] { ++changes; });
  ASSERT_TRUE(bus.setScheme(2));
  ASSERT_TRUE(spinUntil([&] { return !source.isDark(); }));
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(bus.setScheme(1));
  ASSERT_TRUE(spinUntil([&] { return source.isDark(); }));
  EXPECT_EQ(changes, 2);
}

TEST(PlatformBrightnessPortalTest, NoPreferenceOrNoPortalFallsBackToTheDesktopSettings) {
  PortalBus bus;
  START_PORTAL_BUS(bus);
  {
    // Nothing answers on the bus: the settings decide.
    PlatformBrightness source(onBus(bus, true));
    EXPECT_FALSE(source.portalAnswered());
    EXPECT_TRUE(source.isDark());
  }
  ASSERT_EQ(bus.startPortal(0), QString());
  PlatformBrightness source(onBus(bus, true));
  EXPECT_TRUE(source.portalAnswered());
  EXPECT_TRUE(source.isDark()) << "no preference: the settings' dark stays";
  ASSERT_TRUE(bus.setScheme(2));
  ASSERT_TRUE(spinUntil([&] { return !source.isDark(); }));
  ASSERT_TRUE(bus.setScheme(0));
  ASSERT_TRUE(spinUntil([&] { return source.isDark(); }));
}

TEST(PlatformBrightnessPortalTest, TheFrameInSystemModeTurnsDarkWhenTheDesktopDoes) {
  PortalBus bus;
  START_PORTAL_BUS(bus);
  ASSERT_EQ(bus.startPortal(2), QString());
  PlatformBrightness source(onBus(bus, false));
  ASSERT_FALSE(source.isDark());

  FakeFrameClock clock;
  FrameClockOverride override_{clock};
  ScopedAnimationsDisabled animations{false};
  OrviaAppConfig config;
  ThemeDataParams light, dark;
  light.brightness = Brightness::light;
  dark.brightness = Brightness::dark;
  config.theme = ThemeData::create(light);
  config.darkTheme = ThemeData::create(dark);
  config.themeMode = ThemeMode::system;
  config.platformBrightness = &source;
  config.home = [](QWidget* parent) { return new QWidget(parent); };
  OrviaApp app(config);
  app.resize(400, 300);
  app.show();
  EXPECT_EQ(app.themeHost()->data(), config.theme);

  ASSERT_TRUE(bus.setScheme(1));
  ASSERT_TRUE(spinUntil([&] { return app.themeHost()->data() == config.darkTheme; }));
  EXPECT_TRUE(app.isCrossFading());
  clock.pumpUntilIdle();
  EXPECT_FALSE(app.isCrossFading());
  ASSERT_TRUE(bus.setScheme(2));
  ASSERT_TRUE(spinUntil([&] { return app.themeHost()->data() == config.theme; }));
}

}  // namespace portaltest
}  // namespace orvia
