// The application's schemes and the window backdrop request over the shared scheme cache.

#include <gtest/gtest.h>

#include "manager/theme_providers.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;
using namespace veldra::manager;

namespace {

// Feeds theme settings and a system brightness into a provider container and checks the colour
// schemes and window backdrop requests that come out. setThemeForSchemes reads the current theme,
// lets the caller change a few fields and writes the whole back, so settings made earlier in a
// test stay in force. Each test has containers of its own, but generated schemes sit in a cache
// that all containers share, which is why generation is measured as a difference and not as a
// total.
void setThemeForSchemes(Container& c, const std::function<void(ThemeProps&)>& change) {
  ThemeProps theme = c.read(themeSettingProvider);
  change(theme);
  c.notifier(themeSettingProvider).setState(theme);
}

}  // namespace

TEST(ThemeProviders, SchemesGrowFromTheChosenSeedAndPureBlackTouchesOnlyDark) {
  Container c;
  setThemeForSchemes(c, [](ThemeProps& t) {
    t.primaryColor = std::nullopt;
    t.colorStyle = ColorStyle::soft;
    t.pureBlack = false;
  });
  const auto light = c.read(genColorSchemeProvider({Brightness::light}));
  const auto dark = c.read(genColorSchemeProvider({Brightness::dark}));
  // No primary colour and no system seeds: both from the accent colour.
  const auto accent = orvia::Color::fromArgb(0xFF007AFF);
  EXPECT_EQ(light, orvia::seededColorScheme(orvia::Brightness::light, accent, orvia::ColorStyle::soft));
  EXPECT_EQ(dark, orvia::seededColorScheme(orvia::Brightness::dark, accent, orvia::ColorStyle::soft));

  // Only the flag changes here; the seed and style set above still apply, so light can be compared
  // with the earlier value.
  setThemeForSchemes(c, [](ThemeProps& t) { t.pureBlack = true; });
  EXPECT_EQ(c.read(genColorSchemeProvider({Brightness::light})), light);
  const auto black = c.read(genColorSchemeProvider({Brightness::dark}));
  EXPECT_NE(black, dark);
  EXPECT_EQ(black, dark.toPureBlack(true));

  // A preview's own colour and flag win over the theme's.
  const auto preview = c.read(genColorSchemeProvider({Brightness::dark, 0xFF336699, false}));
  EXPECT_EQ(preview, orvia::seededColorScheme(orvia::Brightness::dark, orvia::Color::fromArgb(0xFF336699),
                                               orvia::ColorStyle::soft));
}

TEST(ThemeProviders, ARepeatedKeyIsALookupNotAGeneration) {
  Container c;
  setThemeForSchemes(c, [](ThemeProps& t) { t.primaryColor = 0xFF2E7D32; });
  c.read(genColorSchemeProvider({Brightness::light}));
  // Taken after the first read, so it does not matter whether that read generated the scheme or an
  // earlier test had already done so.
  const int before = generatedColorSchemeCount();
  Container other;  // another container shares the application-wide cache
  setThemeForSchemes(other, [](ThemeProps& t) { t.primaryColor = 0xFF2E7D32; });
  other.read(genColorSchemeProvider({Brightness::light}));
  EXPECT_EQ(generatedColorSchemeCount(), before);
}

TEST(ThemeProviders, BlurRequestFollowsBrightnessAndTheBackdropOption) {
  Container c;
  setThemeForSchemes(c, [](ThemeProps& t) {
    t.themeMode = ThemeMode::system;
    t.sidebarBlur = true;
  });
  // Set before listening, so that the first request has a known brightness; with themeMode at
  // system, this value decides it.
  c.notifier(systemBrightnessProvider).setState(Brightness::light);
  std::vector<WindowBlurRequest> seen;
  // The final true delivers the current value at once, which is seen[0]. The brightness change and
  // the blur switch add one each, and the font change adds none, hence three.
  auto sub = c.listen(windowBlurRequestProvider, [&](const auto&, const WindowBlurRequest& r) { seen.push_back(r); }, true);
  c.notifier(systemBrightnessProvider).setState(Brightness::dark);
  setThemeForSchemes(c, [](ThemeProps& t) { t.sidebarBlur = false; });
  setThemeForSchemes(c, [](ThemeProps& t) { t.fontFamily = QStringLiteral("Other"); });  // not an input
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].brightness, Brightness::light);
  EXPECT_TRUE(seen[0].enabled);
  EXPECT_EQ(seen[0].tint, qint64(c.read(genColorSchemeProvider({Brightness::light})).surfaceContainer.toArgb()));
  EXPECT_EQ(seen[1].brightness, Brightness::dark);
  // The tint comes from the scheme of the current brightness, so going dark must change it along
  // with the brightness.
  EXPECT_NE(seen[1].tint, seen[0].tint);
  EXPECT_FALSE(seen[2].enabled);
  EXPECT_EQ(seen[2].brightness, seen[1].brightness);
  EXPECT_EQ(seen[2].tint, seen[1].tint);
}
