// The cross-fade on the widget tree: a Theme above a self-painting page changes, the page
// captures its old frame and fades on a fake frame clock, then lets the clock idle.
#include <gtest/gtest.h>

#include "orvia_ui/gallery_pages/colours/colour_swatches_page.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
namespace {

QRgb fadeHostCorner(const ColourSwatchesPage& page) { return page.renderToImage().pixel(3, 3); }

struct FadeHostRig {
  FakeFrameClock clock;
  FrameClockOverride installed{clock};
  ThemeDataPtr light = ThemeData::create({.brightness = Brightness::light});
  ThemeDataPtr dark = ThemeData::create({.brightness = Brightness::dark});
  Theme host{light};
  ColourSwatchesPage* page = new ColourSwatchesPage(&host);
};

TEST(ThemeCrossFadeHost, AThemeChangeAboveFadesOnTheFrameClock) {
  const ScopedAnimationsDisabled enabled(false);
  FadeHostRig rig;
  ColourSwatchesPage& page = *rig.page;
  EXPECT_EQ(page.theme().get(), rig.light.get());
  EXPECT_FALSE(page.crossFade().isFading());  // first build: nothing to fade from
  EXPECT_FALSE(rig.clock.frameRequested());
  const Color lightPage = rig.light->scaffoldBackgroundColor();
  const Color darkPage = rig.dark->scaffoldBackgroundColor();

  rig.host.setData(rig.dark);
  EXPECT_EQ(page.theme().get(), rig.dark.get());
  EXPECT_TRUE(page.crossFade().isFading());
  EXPECT_TRUE(page.isTicking());
  EXPECT_TRUE(rig.clock.frameRequested());

  ASSERT_TRUE(rig.clock.pump());  // the fade's first frame: progress 0, the old frame
  EXPECT_EQ(page.crossFade().progress(), 0.0);
  EXPECT_EQ(fadeHostCorner(page), lightPage.toArgb());
  ASSERT_TRUE(rig.clock.pump(milliseconds(100)));
  EXPECT_DOUBLE_EQ(page.crossFade().progress(), 0.5);
  const QColor mid = QColor::fromRgba(fadeHostCorner(page));
  EXPECT_NEAR(mid.redF(), 0.5 * darkPage.r + 0.5 * lightPage.r, 2.5 / 255);
  EXPECT_NEAR(mid.blueF(), 0.5 * darkPage.b + 0.5 * lightPage.b, 2.5 / 255);

  ASSERT_TRUE(rig.clock.pump(milliseconds(100)));
  EXPECT_FALSE(page.crossFade().isFading());
  EXPECT_TRUE(page.crossFade().snapshot().isNull());  // released
  EXPECT_FALSE(page.isTicking());
  EXPECT_FALSE(rig.clock.frameRequested());  // idle again: no more frames
  EXPECT_EQ(rig.clock.pumpUntilIdle(), 0);
  EXPECT_EQ(fadeHostCorner(page), darkPage.toArgb());

  rig.host.setData(rig.dark);  // the same object: nothing starts
  EXPECT_FALSE(page.crossFade().isFading());
  EXPECT_FALSE(rig.clock.frameRequested());
}

TEST(ThemeCrossFadeHost, AChangeDuringAFadeStartsAgainFromTheBlend) {
  const ScopedAnimationsDisabled enabled(false);
  FadeHostRig rig;
  ColourSwatchesPage& page = *rig.page;
  rig.host.setData(rig.dark);
  ASSERT_TRUE(rig.clock.pump());
  ASSERT_TRUE(rig.clock.pump(milliseconds(100)));
  const QRgb blend = fadeHostCorner(page);

  rig.host.setData(rig.light);
  EXPECT_TRUE(page.crossFade().isFading());
  ASSERT_TRUE(rig.clock.pump());
  EXPECT_EQ(page.crossFade().progress(), 0.0);
  EXPECT_EQ(fadeHostCorner(page), blend);  // the picture taken was the blend on screen
  EXPECT_EQ(rig.clock.pumpUntilIdle(milliseconds(16)), 13);  // 200 ms of 16 ms frames
  EXPECT_EQ(fadeHostCorner(page), rig.light->scaffoldBackgroundColor().toArgb());
}

TEST(ThemeCrossFadeHost, WithAnimationsDisabledTheNewThemeShowsAtOnce) {
  const ScopedAnimationsDisabled disabled(true);
  FadeHostRig rig;
  ColourSwatchesPage& page = *rig.page;
  rig.host.setData(rig.dark);
  EXPECT_EQ(page.theme().get(), rig.dark.get());
  EXPECT_FALSE(page.crossFade().isFading());
  EXPECT_FALSE(rig.clock.frameRequested());
  EXPECT_EQ(rig.clock.frameRequestCount(), 0u);
  EXPECT_EQ(fadeHostCorner(page), rig.dark->scaffoldBackgroundColor().toArgb());
}

}  // namespace
}  // namespace orvia
