// The colour scheme, its derived roles and the colour utilities.
#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <limits>

#include "orvia_ui/hct/hct.h"
#include "orvia_ui/hct/tonal_palette.h"
#include "orvia_ui/theme/color_scheme.h"
#include "orvia_ui/theme/seeded_color_scheme.h"

namespace orvia {
namespace {

// Checks the colour scheme as a flat table: roles() pairs a name with a pointer to member, so one
// loop can read the same role from several schemes. Schemes come from a seed or from the two
// defaults, and copies, blends, derived roles and the pure black variant are compared with values
// worked out again through Hct and TonalPalette. The tests share no mutable state and can run in
// any order. The closing tests leave the scheme and check Color alone: tone shifts, opacities, hex
// text and conversion to and from QColor.
TEST(ColorSchemeTest, HasFortySixRolesInDeclarationOrder) {
  const auto roles = ColorScheme::roles();
  // Stops the test on a wrong count, because the fixed indexes below would otherwise read outside
  // the table.
  ASSERT_EQ(roles.size(), 46u);
  EXPECT_STREQ(roles.front().name, "primary");
  EXPECT_STREQ(roles[8].name, "secondary");
  EXPECT_STREQ(roles[16].name, "tertiary");
  EXPECT_STREQ(roles[24].name, "error");
  EXPECT_STREQ(roles[28].name, "surface");
  EXPECT_STREQ(roles.back().name, "surfaceTint");
  // A set drops duplicates, so 46 entries here mean that no two roles share a name.
  QSet<QString> names;
  for (const auto& r : roles) names.insert(QString::fromLatin1(r.name));
  EXPECT_EQ(names.size(), 46);
}

TEST(ColorSchemeTest, EqualityAndHash) {
  const ColorScheme a = seededColorScheme(Brightness::light, Color::fromArgb(0xFF007AFF));
  ColorScheme b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  b.outline = Color::fromArgb(0xFF000001);
  EXPECT_NE(a, b);
  // This copy differs in brightness alone, so equality has to compare that as well as the colours.
  ColorScheme c = a;
  c.brightness = Brightness::dark;
  EXPECT_NE(a, c);
}

TEST(ColorSchemeTest, CopyWithReplacesOnlySurfaceRoles) {
  const ColorScheme a = seededColorScheme(Brightness::dark, Color::fromArgb(0xFF6750A4));
  const Color red = Color::fromArgb(0xFFFF0000);
  // Only the two named fields are given. The omitted ones keep the source's values, which is why
  // an empty argument further down yields an equal scheme.
  const ColorScheme b = a.copyWith({.surface = red, .surfaceDim = red});
  EXPECT_EQ(b.surface, red);
  EXPECT_EQ(b.surfaceDim, red);
  EXPECT_EQ(b.surfaceBright, a.surfaceBright);
  EXPECT_EQ(b.primary, a.primary);
  EXPECT_EQ(b.brightness, a.brightness);
  EXPECT_EQ(a.copyWith({}), a);
}

TEST(ColorSchemeTest, LerpIsComponentWise) {
  const ColorScheme& a = defaultColorScheme(Brightness::light);
  const ColorScheme& b = defaultColorScheme(Brightness::dark);
  // At 0.25 a component is three parts a and one part b: 0.2 and 0.6 give 0.3. The components are
  // compared as doubles, so rounding them to 8 bits inside lerp would fail.
  const ColorScheme mid = ColorScheme::lerp(a, b, 0.25);
  for (const auto& role : ColorScheme::roles()) {
    const Color& x = a.*role.field;
    const Color& y = b.*role.field;
    const Color& m = mid.*role.field;
    EXPECT_DOUBLE_EQ(m.r, x.r * 0.75 + y.r * 0.25) << role.name;
    EXPECT_DOUBLE_EQ(m.g, x.g * 0.75 + y.g * 0.25) << role.name;
    EXPECT_DOUBLE_EQ(m.b, x.b * 0.75 + y.b * 0.25) << role.name;
  }
  EXPECT_EQ(ColorScheme::lerp(a, b, 0.0), a);
  EXPECT_EQ(ColorScheme::lerp(a, b, 1.0), b);
  // Not a number: b's brightness.
  EXPECT_EQ(ColorScheme::lerp(a, b, std::numeric_limits<double>::quiet_NaN()).brightness, Brightness::dark);
}

TEST(ColorSchemeTest, DerivedRolesComeFromTheFixedPalettes) {
  const ColorScheme& light = defaultColorScheme(Brightness::light);
  const ColorScheme& dark = defaultColorScheme(Brightness::dark);
  // Both palettes start from constants, not from the scheme's seed. Light takes tone 40 for the
  // role, 90 for its container and 30 for the text on it; dark takes 80, 30 and 90.
  const auto success = TonalPalette::fromHct(Hct::fromInt(0xFF4CAF50));
  const auto warning = TonalPalette::fromHct(Hct::fromInt(0xFFFF9800));
  EXPECT_EQ(light.success().toArgb(), success->get(40));
  EXPECT_EQ(dark.success().toArgb(), success->get(80));
  EXPECT_EQ(light.successContainer().toArgb(), success->get(90));
  EXPECT_EQ(dark.successContainer().toArgb(), success->get(30));
  EXPECT_EQ(light.onSuccessContainer().toArgb(), success->get(30));
  EXPECT_EQ(dark.onSuccessContainer().toArgb(), success->get(90));
  EXPECT_EQ(light.warning().toArgb(), warning->get(40));
  EXPECT_EQ(dark.warning().toArgb(), warning->get(80));
  EXPECT_EQ(light.warningContainer().toArgb(), warning->get(90));
  EXPECT_EQ(dark.onWarningContainer().toArgb(), warning->get(90));
  EXPECT_EQ(light.destructive(), Color::fromRgb(255, 56, 60));
  EXPECT_EQ(dark.destructive(), Color::fromRgb(255, 66, 69));
}

TEST(ColorSchemeTest, PureBlack) {
  const ColorScheme& light = defaultColorScheme(Brightness::light);
  // The switch has an effect only on a dark scheme: light with true and dark with false both come
  // back equal to their source.
  EXPECT_EQ(light.toPureBlack(true), light);
  const ColorScheme& dark = defaultColorScheme(Brightness::dark);
  EXPECT_EQ(dark.toPureBlack(false), dark);
  const ColorScheme black = dark.toPureBlack(true);
  const Color opaqueBlack = Color::fromArgb(0xFF000000);
  EXPECT_EQ(black.surface, opaqueBlack);
  EXPECT_EQ(black.surfaceDim, opaqueBlack);
  EXPECT_EQ(black.surfaceContainerLowest, opaqueBlack);
  // The raised surfaces drop by the old surface tone, stopping at 0. If the surface had tone 6, a
  // container of tone 15 would end near 9, which keeps the steps between surfaces.
  const double t = dark.surface.tone();
  for (auto field : {&ColorScheme::surfaceBright, &ColorScheme::surfaceContainerLow, &ColorScheme::surfaceContainer,
                     &ColorScheme::surfaceContainerHigh, &ColorScheme::surfaceContainerHighest})
    EXPECT_NEAR((black.*field).tone(), std::max(0.0, (dark.*field).tone() - t), 0.6);
  EXPECT_EQ(black.primary, dark.primary);
  EXPECT_EQ(black.onSurface, dark.onSurface);
}

TEST(ColorExtensionTest, ToneShiftOpacityHex) {
  const Color c = Color::fromArgb(0xFF6750A4);
  EXPECT_NEAR(c.tone(), 40.08, 0.005);
  const Color up = c.shiftTone(20);
  EXPECT_NEAR(up.tone(), 60.08, 0.6);
  EXPECT_NEAR(Hct::fromInt(up.toArgb()).hue(), Hct::fromInt(c.toArgb()).hue(), 1.5);
  EXPECT_EQ(c.withAlpha(0.2).shiftTone(0).a, 1.0);  // the input's alpha does not carry over
  // The shifted tone is held to 0..100: 40.08 + 100 becomes 100, which is white, and 40.08 - 100
  // becomes 0, which is black.
  EXPECT_EQ(c.shiftTone(100).toArgb(), 0xFFFFFFFFu);
  EXPECT_EQ(c.shiftTone(-100).toArgb(), 0xFF000000u);
  EXPECT_EQ(c.opacity0().a, 0.0);
  // Alpha is kept as an exact double: 0.38 must not turn into 97/255 on the way.
  EXPECT_EQ(c.opacity10().a, 0.10);
  EXPECT_EQ(c.opacity12().a, 0.12);
  EXPECT_EQ(c.opacity15().a, 0.15);
  EXPECT_EQ(c.opacity30().a, 0.30);
  EXPECT_EQ(c.opacity38().a, 0.38);
  EXPECT_EQ(c.opacity50().a, 0.50);
  EXPECT_EQ(c.opacity60().a, 0.60);
  EXPECT_EQ(c.opacity80().a, 0.80);
  EXPECT_EQ(c.opacity38().r, c.r);
  EXPECT_EQ(c.hex(), "#6750A4");
  // The text has six digits and leaves alpha out, so a fully transparent black reads the same as
  // an opaque one.
  EXPECT_EQ(Color::fromArgb(0x00000000).hex(), "#000000");
}

TEST(ColorTest, ArgbRoundTripAndQColor) {
  // 0x800A0B0C has a different value in each channel, so swapped channels would show up, and a
  // partial alpha that must survive both conversions.
  for (std::uint32_t argb : {0xFF6750A4u, 0x800A0B0Cu, 0x00000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Color::fromArgb(argb).toArgb(), argb);
    EXPECT_EQ(Color::fromArgb(argb).toQColor().rgba(), argb);
    EXPECT_EQ(Color::fromQColor(QColor::fromRgba(argb)), Color::fromArgb(argb));
  }
}

}  // namespace
}  // namespace orvia
