/*
 * Pins the preset values of LiquidGlassStyle for the default light and dark schemes, then the
 * operations on a style: scaling, interpolation, copying, equality and hashing. Presets come from
 * static factories and are compared with literal numbers, so a deliberate change to a preset needs
 * the same change here. The dark tint lookup keeps state between calls and is tested for both its
 * bound and its results. The rim is checked first as computed stops, then as pixels painted into
 * an image.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "orvia_ui/glass/glass_style.h"
#include "orvia_ui/theme/seeded_color_scheme.h"

namespace orvia {
namespace {

const ColorScheme& styleLight() { return defaultColorScheme(Brightness::light); }
const ColorScheme& styleDark() { return defaultColorScheme(Brightness::dark); }

TEST(GlassStyle, PresetTableValues) {
  // Rows are filled by position, so a new field must go to the same place in the struct and in
  // every row. In "regular light" the last two numbers, 0.25 and 0.75, land in shade and shadeAlt.
  struct Row {
    const char* name;
    LiquidGlassStyle style;
    double tone, blur, haze, hazeBlur, refraction, bezel, saturation, brightness, highlight, rimWidth, sheen, lensReach,
        shade;
    std::optional<double> shadeAlt;
  };
  const Row rows[] = {
      {"regular light", LiquidGlassStyle::regular(styleLight()), 0.4, 2.5, 0, 0, 60, 20, 2.08, 1.0, 0.28, 1.2, 0.17, 0, 0.25, 0.75},
      {"regular dark", LiquidGlassStyle::regular(styleDark()), -0.4, 2.5, 0, 0, 60, 20, 2.84, 1.0, 0.28, 1.2, 0.17, 0, 0, 0.75},
      {"pill light", LiquidGlassStyle::pill(styleLight()), 0.4, 0, 0.72, 15.6, 60, 20, 2.1, 1.0, 0.6, 1.3, 0, 0, 0.35, std::nullopt},
      {"pill dark", LiquidGlassStyle::pill(styleDark()), -0.4, 0, 0.72, 15.6, 60, 20, 1.925, 1.0, 0.35, 1.3, 0, 0, 0, std::nullopt},
      {"menu light", LiquidGlassStyle::menu(styleLight()), 0, 12, 0, 0, 60, 20, 2.0, 1.1, 0, 1.3, 0, 0, 0, std::nullopt},
      {"menu dark", LiquidGlassStyle::menu(styleDark()), -0.53, 12, 0, 0, 60, 20, 1.75, 1.8, 0, 1.3, 0, 0, 0, std::nullopt},
      {"alert dark", LiquidGlassStyle::alert(styleDark()), -0.53, 16, 0, 0, 60, 20, 1.75, 1.8, 0, 1.3, 0, 0, 0, std::nullopt},
      {"tinted light", LiquidGlassStyle::tinted(styleLight(), Color::fromArgb(0xFF336699)), 0, 2.5, 0, 0, 60, 20, 1.2, 1.0, 0.2, 1.2, 0.17, 0, 0.34, 0.5},
      {"tinted dark", LiquidGlassStyle::tinted(styleDark(), Color::fromArgb(0xFF336699)), 0, 2.5, 0, 0, 60, 20, 1.2, 1.0, 0.14, 1.2, 0.17, 0, 0, 0.73},
      {"lens dark", LiquidGlassStyle::lens(styleDark()), 0, 0, 0, 0, -4.3, 5.5, 1.0, 1.33, 0.3, 1.1, 0, 6.5, 0.42, std::nullopt},
      {"lensContent light", LiquidGlassStyle::lensContent(styleLight()), 0, 0, 0, 0, 14, 11.2, 1.0, 1.0, 0, 1.3, 0, 3.6, 0, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const LiquidGlassStyle& s = r.style;
    EXPECT_DOUBLE_EQ(s.tone, r.tone);
    EXPECT_DOUBLE_EQ(s.blur, r.blur);
    EXPECT_DOUBLE_EQ(s.haze, r.haze);
    EXPECT_DOUBLE_EQ(s.hazeBlur, r.hazeBlur);
    EXPECT_DOUBLE_EQ(s.refraction, r.refraction);
    EXPECT_DOUBLE_EQ(s.bezel, r.bezel);
    EXPECT_DOUBLE_EQ(s.saturation, r.saturation);
    EXPECT_DOUBLE_EQ(s.brightness, r.brightness);
    EXPECT_DOUBLE_EQ(s.highlight, r.highlight);
    EXPECT_DOUBLE_EQ(s.rimWidth, r.rimWidth);
    EXPECT_DOUBLE_EQ(s.sheen, r.sheen);
    EXPECT_DOUBLE_EQ(s.lensReach, r.lensReach);
    EXPECT_DOUBLE_EQ(s.shade, r.shade);
    EXPECT_EQ(s.shadeAlt, r.shadeAlt);
  }
  EXPECT_EQ(LiquidGlassStyle::regular(styleLight()).tint.toArgb(), 0x8AFDFDFDu);
  EXPECT_EQ(LiquidGlassStyle::pill(styleLight()).tint.toArgb(), 0x93F4F4F4u);
  EXPECT_DOUBLE_EQ(LiquidGlassStyle::menu(styleLight()).tint.a, 0.55);
  EXPECT_DOUBLE_EQ(LiquidGlassStyle::pill(styleDark()).tint.a, 0.48);
  EXPECT_EQ(LiquidGlassStyle::regular(styleDark()).tint.withAlpha(1), styleDark().surfaceContainer.shiftTone(7));
  EXPECT_DOUBLE_EQ(LiquidGlassStyle::tinted(styleDark(), Color::fromArgb(0xFF336699)).tint.a, 0.82);
}

TEST(GlassStyle, LightConstantsSharedDarkEqualByValue) {
  // Compares addresses: both calls must return the same object, while the dark presets below need
  // only equal values and equal hashes.
  EXPECT_EQ(&LiquidGlassStyle::regularLight(), &LiquidGlassStyle::regularLight());
  EXPECT_EQ(LiquidGlassStyle::regular(styleLight()), LiquidGlassStyle::regularLight());
  EXPECT_EQ(LiquidGlassStyle::pill(styleLight()), LiquidGlassStyle::pillLight());
  EXPECT_EQ(LiquidGlassStyle::regular(styleDark()), LiquidGlassStyle::regular(styleDark()));
  EXPECT_EQ(qHash(LiquidGlassStyle::regular(styleDark())), qHash(LiquidGlassStyle::regular(styleDark())));
}

TEST(GlassStyle, DarkTintMapEmptiesAndStaysRight) {
  for (int i = 0; i < 12; ++i) {
    ColorScheme scheme = styleDark();
    // Twelve distinct greys, 0x10 to 0x31 per channel with no carry between channels, exceed the
    // limit of 9 entries, so some must be dropped along the way while the returned tints stay
    // right.
    scheme.surfaceContainer = Color::fromArgb(0xFF101010u + static_cast<std::uint32_t>(i) * 0x030303u);
    EXPECT_EQ(darkGlassTint(scheme), scheme.surfaceContainer.shiftTone(7));
    EXPECT_LE(darkGlassTintCacheSize(), 9);
  }
}

TEST(GlassStyle, ScaleLerpAndCopy) {
  const LiquidGlassStyle base = LiquidGlassStyle::regular(styleLight());
  // At factor 0 the effect fades out but bezel, rimWidth and hazeBlur are kept. Tint alpha goes to
  // 0, while the multipliers saturation and brightness go to 1, since a brightness of 0 would mean
  // black.
  const LiquidGlassStyle zero = base.scale(0);
  EXPECT_DOUBLE_EQ(zero.bezel, base.bezel);
  EXPECT_DOUBLE_EQ(zero.rimWidth, base.rimWidth);
  EXPECT_DOUBLE_EQ(zero.hazeBlur, base.hazeBlur);
  EXPECT_DOUBLE_EQ(zero.sheen, 0.17);
  EXPECT_DOUBLE_EQ(zero.sheenFalloff, 0.38);
  EXPECT_DOUBLE_EQ(zero.saturation, 1.0);
  EXPECT_DOUBLE_EQ(zero.brightness, 1.0);
  EXPECT_DOUBLE_EQ(zero.tint.a, 0.0);
  // shadeAlt was 0.75 and must still hold a value after scaling; an unset optional would not equal
  // 0.0.
  EXPECT_EQ(zero.shadeAlt, 0.0);
  EXPECT_EQ(base.scale(1.7), base.scale(1));
  EXPECT_EQ(base.scale(1), base);

  LiquidGlassStyle a = LiquidGlassStyle::pill(styleLight());
  LiquidGlassStyle b = a;
  // Both ends leave shadeAlt unset, yet the result holds one: it falls back to the shade, here
  // halfway between 0.35 and 0.05, which is 0.2.
  b.shade = 0.05;
  const LiquidGlassStyle mid = LiquidGlassStyle::lerp(a, b, 0.5);
  ASSERT_TRUE(mid.shadeAlt.has_value());
  EXPECT_DOUBLE_EQ(*mid.shadeAlt, mid.shade);
  EXPECT_DOUBLE_EQ(mid.shade, 0.2);

  const LiquidGlassStyle copy = base.copyWith(7, 3);
  EXPECT_DOUBLE_EQ(copy.blur, 7);
  EXPECT_DOUBLE_EQ(copy.hazeBlur, 3);
  EXPECT_DOUBLE_EQ(base.copyWith(7).hazeBlur, base.hazeBlur);

  // The shade of base is 0.25, the value lerp would fall back to for an unset shadeAlt, but
  // equality still tells unset from an explicit 0.25.
  LiquidGlassStyle unset = base;
  unset.shadeAlt.reset();
  LiquidGlassStyle quarter = unset;
  quarter.shadeAlt = 0.25;
  EXPECT_NE(unset, quarter);
}

TEST(GlassStyle, BannerFillAndShadows) {
  const LiquidGlassStyle light = LiquidGlassStyle::banner(styleLight());
  EXPECT_EQ(light.tint.toArgb(), 0x86F9F9F9u);
  EXPECT_DOUBLE_EQ(light.saturation, 2.1);
  EXPECT_DOUBLE_EQ(light.haze, 0.72);
  EXPECT_DOUBLE_EQ(light.shade, 0.25);
  const Color accent = Color::fromArgb(0xFF2060C0);
  EXPECT_EQ(LiquidGlassStyle::banner(styleDark(), accent).tint, accent.withAlpha(0.8));
  EXPECT_EQ(LiquidGlassStyle::banner(styleLight(), accent).tint, accent.withAlpha(0.8));
  EXPECT_DOUBLE_EQ(LiquidGlassStyle::banner(styleDark()).saturation, 1.925);

  EXPECT_EQ(glassFillOf(styleDark()), (Color{0.13, 1, 1, 1}));
  EXPECT_EQ(glassFillOf(styleLight()), (Color{0.13, 0, 0, 0}));
  const auto shadows = menuShadows(styleDark(), 0.5);
  ASSERT_EQ(shadows.size(), 1u);
  EXPECT_NEAR(shadows[0].color.a, 0.118 * 0.5 * 1.5, 1e-12);
  EXPECT_EQ(shadows[0].offset, QPointF(0, 8));
  EXPECT_DOUBLE_EQ(shadows[0].blurRadius, 29);
}

TEST(GlassStyle, RimLineStopsAndPainting) {
  // The radius 80 is cut to half the height, 30, so the corner stop is 30 / 100 = 0.3 and the one
  // before it a quarter of that, 0.075; the right half mirrors them.
  const auto stops = LiquidGlassRim::lineStops(QRectF(0, 0, 100, 60), 80);
  const std::vector<double> want{0, 0.075, 0.3, 0.7, 0.925, 1};
  ASSERT_EQ(stops.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(stops[i], want[i], 1e-12);
  // Half the width would give 25 / 50 = 0.5, but the corner fraction stops at 0.4, which keeps a
  // stretch between 0.4 and 0.6.
  const auto capped = LiquidGlassRim::lineStops(QRectF(0, 0, 50, 60), 30);
  const std::vector<double> wantCapped{0, 0.1, 0.4, 0.6, 0.9, 1};
  for (std::size_t i = 0; i < wantCapped.size(); ++i) EXPECT_NEAR(capped[i], wantCapped[i], 1e-12);
  EXPECT_TRUE(LiquidGlassRim::lineStops(QRectF(10, 0, 0, 60), 10).empty());

  LiquidGlassRim rim{0.9, 0.2, 0.0, 1.0};
  EXPECT_EQ(rim.scale(2), rim);
  EXPECT_EQ(rim.scale(0.5), (LiquidGlassRim{0.45, 0.1, 0.0, 0.5}));
  QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    // The inner scope ends the painter before the image is read.
    QPainter p(&image);
    // The left edge x = 10 falls between pixel columns 9 and 10, so the line's ink can spread over
    // both and the check adds them up.
    rim.paintLine(p, QRectF(10, 10, 100, 60), 20);
  }
  // Dark at the left end (side alpha 0.9), untouched in the middle of the top edge (alpha 0).
  EXPECT_GT((255 - qRed(image.pixel(9, 40))) + (255 - qRed(image.pixel(10, 40))), 100);
  EXPECT_EQ(qRed(image.pixel(60, 10)), 255);
}

}  // namespace
}  // namespace orvia
