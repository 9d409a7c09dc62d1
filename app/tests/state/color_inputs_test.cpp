// Brightness in force, seed choice and the scheme cache's least-recently-used order.

#include <gtest/gtest.h>

#include "state/providers/color_inputs.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;

// With the mode left at its default the system's brightness counts, so light gets through. Once
// the mode is dark the system no longer matters, and neither later write adds an entry.
TEST(ColorInputs, BrightnessFollowsTheModeAndTheSystemOnlyInSystemMode) {
  Container c;
  std::vector<Brightness> seen;
  // The last argument makes the listener fire at once, which is where the first dark in the
  // expected list comes from.
  auto sub = c.listen(currentBrightnessProvider, [&](const auto&, Brightness b) { seen.push_back(b); }, true);
  c.notifier(systemBrightnessProvider).setState(Brightness::light);
  ThemeProps theme = c.read(themeSettingProvider);
  theme.themeMode = ThemeMode::dark;
  c.notifier(themeSettingProvider).setState(theme);
  c.notifier(systemBrightnessProvider).setState(Brightness::dark);  // already dark: no change
  theme.sidebarBlur = true;                                          // not a brightness input
  c.notifier(themeSettingProvider).setState(theme);
  EXPECT_EQ(seen, (std::vector<Brightness>{Brightness::dark, Brightness::light, Brightness::dark}));
}

TEST(ColorInputs, SeedAndPureBlackChoice) {
  ThemeProps noPrimary;
  noPrimary.primaryColor = std::nullopt;
  noPrimary.pureBlack = true;
  ThemeProps withPrimary;
  withPrimary.primaryColor = 0xFF112233;
  const DynamicColorState none;
  const DynamicColorState darkOnly{0xFF007AFF, 0xFF445566, std::nullopt};
  struct Row {
    const char* what;
    ColorSchemeRequest request;
    ThemeProps theme;
    DynamicColorState dynamic;
    qint64 seed;
    bool pureBlack;
  };
  // A theme's primary colour beats the system seeds, and a colour in the request beats both. A
  // missing light seed does not borrow the dark one: row three gives 0xFF007AFF, not 0xFF445566.
  // The last row's false flag overrides a theme whose pureBlack is true.
  const Row rows[] = {
      {"no primary, no system seeds", {Brightness::light}, noPrimary, none, 0xFF007AFF, true},
      {"dark seed only, dark", {Brightness::dark}, noPrimary, darkOnly, 0xFF445566, true},
      {"dark seed only, light", {Brightness::light}, noPrimary, darkOnly, 0xFF007AFF, true},
      {"primary wins over seeds", {Brightness::dark}, withPrimary, darkOnly, 0xFF112233, false},
      {"preview colour and flag win", {Brightness::dark, 0xFF999999, false}, noPrimary, darkOnly, 0xFF999999, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const ColorSchemeKey key = colorSchemeKeyOf(row.request, row.theme, row.dynamic);
    EXPECT_EQ(key.seed, row.seed);
    EXPECT_EQ(key.pureBlack, row.pureBlack);
    EXPECT_EQ(key.brightness, row.request.brightness);
  }
}

TEST(ColorInputs, CacheGeneratesOncePerKeyAndDropsTheLeastRecentlyUsed) {
  int generated = 0;
  ColorSchemeCache<qint64> cache([&](const ColorSchemeKey& k) {
    ++generated;
    return k.seed;
  });
  auto keyOf = [](qint64 seed) { return ColorSchemeKey{seed, Brightness::dark, ColorStyle::vivid, false}; };
  // Seeds 0 to 63 fill the cache exactly, with 0 the oldest until the next read renews it.
  for (qint64 i = 0; i < 64; ++i) cache.get(keyOf(i));
  EXPECT_EQ(cache.get(keyOf(0)), 0);  // used again: now the most recent
  EXPECT_EQ(generated, 64);
  cache.get(keyOf(64));  // 65 keys: the least recent (1) goes
  EXPECT_EQ(cache.size(), 64u);
  // Seed 0 is still held, so the count stays at 64 + 1 = 65.
  cache.get(keyOf(0));
  EXPECT_EQ(generated, 65);
  // Seed 1 was dropped for 64, so it is generated again, the 66th time.
  cache.get(keyOf(1));
  EXPECT_EQ(generated, 66);
}
