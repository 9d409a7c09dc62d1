// Seeded colour schemes.
#include <gtest/gtest.h>

#include <random>

#include "orvia_ui/hct/hct_solver.h"
#include "orvia_ui/hct/material_dynamic_colors.h"
#include "orvia_ui/theme/seeded_color_scheme.h"

namespace orvia {
namespace {

using MDC = MaterialDynamicColors;

// Vivid and tinted share one variant, so what sets them apart has to come from later steps, such
// as the surface chroma. An unknown name gives an empty optional, not a default style.
TEST(SeededColorScheme, StylesAndVariants) {
  EXPECT_EQ(variantOf(ColorStyle::vivid), Variant::content);
  EXPECT_EQ(variantOf(ColorStyle::tinted), Variant::content);
  EXPECT_EQ(variantOf(ColorStyle::soft), Variant::tonalSpot);
  EXPECT_EQ(variantOf(ColorStyle::monochrome), Variant::monochrome);
  EXPECT_EQ(colorStyleFromName(u"tinted"), ColorStyle::tinted);
  EXPECT_FALSE(colorStyleFromName(u"loud").has_value());
}

// The calls in between are made for their effect on the cache, so their results are dropped. One
// changes seed, brightness and style; the other changes only the brightness. A cache that ignored
// part of its key would then hand back the wrong scheme.
TEST(SeededColorScheme, SameInputsGiveEqualSchemesWhateverTheCache) {
  const Color seed = Color::fromArgb(0xFF3F51B5);
  for (ColorStyle style : {ColorStyle::vivid, ColorStyle::tinted, ColorStyle::soft, ColorStyle::monochrome}) {
    const ColorScheme first = seededColorScheme(Brightness::dark, seed, style);
    seededColorScheme(Brightness::light, Color::fromArgb(0xFF00FF00), ColorStyle::vivid);  // other entry
    const ColorScheme fresh = seededColorScheme(Brightness::dark, seed, style);
    seededColorScheme(Brightness::light, seed, style);  // cache now holds the light scheme
    const ColorScheme reused = seededColorScheme(Brightness::dark, seed, style);
    EXPECT_EQ(first, fresh) << toString(style);
    EXPECT_EQ(first, reused) << toString(style);
  }
}

TEST(SeededColorScheme, RolesFollowTheTableOfThePart) {
  const Color seedColor = Color::fromArgb(0xFF0B8F7A);
  const Hct h = Hct::fromInt(seedColor.toArgb());
  for (ColorStyle style : {ColorStyle::vivid, ColorStyle::tinted, ColorStyle::soft, ColorStyle::monochrome})
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      SCOPED_TRACE(std::string(toString(style)) + (b == Brightness::dark ? " dark" : " light"));
      const bool dark = b == Brightness::dark;
      const ColorScheme s = seededColorScheme(b, seedColor, style);
      // This refers to the latest seeded call, so it must be read before another scheme is built.
      // The variant and brightness checks below confirm that it belongs to s.
      const auto d = detail::lastDynamicScheme();
      ASSERT_TRUE(d);
      EXPECT_EQ(d->variant, variantOf(style));
      EXPECT_EQ(d->isDark, dark);
      auto dyn = [&](const DynamicColor& r) { return Color::fromArgb(r.getArgb(*d)); };
      // Container pair from the chroma-capped primary palette.
      const auto p = TonalPalette::of(d->primaryPalette->hue(), std::min(d->primaryPalette->chroma(), 48.0));
      // The cap changes strong seeds only: a palette chroma of 60 becomes 48, while 30 stays 30.
      // Dark swaps the two tones that light uses for the container and its text.
      EXPECT_EQ(s.primaryContainer.toArgb(), p->get(dark ? 30 : 90));
      EXPECT_EQ(s.onPrimaryContainer.toArgb(), p->get(dark ? 90 : 30));
      // Dynamic roles copied as they are.
      EXPECT_EQ(s.primaryFixed, dyn(MDC::primaryFixed()));
      EXPECT_EQ(s.onSecondaryContainer, dyn(MDC::onSecondaryContainer()));
      EXPECT_EQ(s.tertiaryFixedDim, dyn(MDC::tertiaryFixedDim()));
      EXPECT_EQ(s.onErrorContainer, dyn(MDC::onErrorContainer()));
      EXPECT_EQ(s.outline, dyn(MDC::outline()));
      EXPECT_EQ(s.inversePrimary, dyn(MDC::inversePrimary()));
      EXPECT_EQ(s.scrim, dyn(MDC::scrim()));
      // Dark replaces the dynamic role with neutral tone 97; light keeps the dynamic role.
      if (dark) {
        EXPECT_EQ(s.onSurface.toArgb(), d->neutralPalette->get(97));
      } else {
        EXPECT_EQ(s.onSurface, dyn(MDC::onSurface()));
      }
      // Primary: the accent for vivid and tinted, the dynamic role otherwise.
      if (style == ColorStyle::soft || style == ColorStyle::monochrome) {
        EXPECT_EQ(s.primary, dyn(MDC::primary()));
        EXPECT_EQ(s.onPrimary, dyn(MDC::onPrimary()));
      } else {
        // Light clamps the seed's tone to 35..60, so 30 becomes 35. Dark adds 3 before clamping to
        // 50..75, so 40 becomes 50, 60 becomes 63 and 80 becomes 75.
        const double target = dark ? std::clamp(h.tone() + 3, 50.0, 75.0) : std::clamp(h.tone(), 35.0, 60.0);
        // Exact comparison works because clamp returns a value inside the band unchanged. The seed
        // is then used as it is, with no trip through the solver that could alter its bits. In
        // dark this needs a tone of exactly 75.
        if (target == h.tone()) {
          EXPECT_EQ(s.primary, seedColor);
        } else {
          EXPECT_EQ(s.primary.toArgb(), HctSolver::solveToInt(h.hue(), h.chroma(), target));
        }
      }
      EXPECT_EQ(s.surfaceTint, s.primary);
      EXPECT_EQ(s.brightness, b);
      // Surfaces: chroma capped per role (or the tinted one chroma).
      const double cap = style == ColorStyle::tinted ? std::min(h.chroma() / 6, 10.0)
                                                     : std::min(d->neutralPalette->chroma(), 3.0);
      // Tinted takes a sixth of the seed's chroma, at most 10: 42 gives 7 and 90 gives 10. The
      // other styles keep the neutral chroma up to 3. The tone still comes from the dynamic role.
      EXPECT_EQ(s.surfaceDim.toArgb(),
                HctSolver::solveToInt(d->neutralPalette->hue(), cap, MDC::surfaceDim().getTone(*d)));
      // The remaining surfaces get an upper bound only. The extra 3.2 leaves room for the chroma
      // measured on the final colour to differ from the one requested.
      for (const Color* c : {&s.surface, &s.surfaceDim, &s.surfaceBright, &s.surfaceContainerLowest,
                             &s.surfaceContainerLow, &s.surfaceContainer, &s.surfaceContainerHigh,
                             &s.surfaceContainerHighest})
        EXPECT_LE(Hct::fromInt(c->toArgb()).chroma(), (style == ColorStyle::tinted ? 10.0 : 3.0) + 3.2);
    }
}

TEST(SeededColorScheme, AccentBandOverTones) {
  // Light keeps the exact seed for tones 35..60; dark lifts by 3 into 50..75.
  for (double tone = 5; tone <= 95; tone += 5) {
    // The solved colour may miss the requested tone slightly, so the checks below use seed.tone()
    // and not the loop value.
    const Hct seed = Hct::from(20, 60, tone);
    const Color seedColor = Color::fromArgb(seed.argb());
    const ColorScheme light = seededColorScheme(Brightness::light, seedColor);
    // Tones from 34 up to 35 and from 60 to 61 are left unchecked when outside the band, since so
    // small a shift could still land on the same ARGB value.
    if (seed.tone() >= 35 && seed.tone() <= 60) {
      EXPECT_EQ(light.primary, seedColor) << tone;
    } else if (seed.tone() < 34 || seed.tone() > 61) {
      EXPECT_NE(light.primary, seedColor) << tone;
    }
    EXPECT_EQ(light.onPrimary, Color::fromArgb(0xFFFFFFFF)) << tone;
    const ColorScheme dark = seededColorScheme(Brightness::dark, seedColor);
    const double target = std::clamp(seed.tone() + 3, 50.0, 75.0);
    EXPECT_NEAR(dark.primary.tone(), target, 1.0) << tone;
    // White text is kept up to a primary tone of 60. A seed of tone 55 gives 58 and white; one of
    // tone 60 gives 63 and the dark tone 10 of its own palette.
    if (target > 60) {
      EXPECT_EQ(dark.onPrimary.toArgb(), TonalPalette::of(seed.hue(), seed.chroma())->get(10));
    } else {
      EXPECT_EQ(dark.onPrimary, Color::fromArgb(0xFFFFFFFF));
    }
  }
}

TEST(SeededColorScheme, DarkSurfaceTonesAreFixed) {
  // The constant generator seed repeats the same colours on each run with a given standard
  // library. The OR below makes them opaque.
  std::mt19937 rng(3);
  std::uniform_int_distribution<std::uint32_t> dist(0, 0xFFFFFF);
  for (int i = 0; i < 20; ++i) {
    const Color seed = Color::fromArgb(0xFF000000u | dist(rng));
    for (ColorStyle style : {ColorStyle::vivid, ColorStyle::tinted, ColorStyle::soft, ColorStyle::monochrome}) {
      const ColorScheme s = seededColorScheme(Brightness::dark, seed, style);
      // These tones hold for any seed colour and style, 6 apart, with half a tone left for
      // rounding.
      EXPECT_NEAR(s.surfaceContainer.tone(), 15, 0.5);
      EXPECT_NEAR(s.surfaceContainerHigh.tone(), 21, 0.5);
      EXPECT_NEAR(s.surfaceContainerHighest.tone(), 27, 0.5);
      EXPECT_NEAR(s.onSurface.tone(), 97, 0.5);
      EXPECT_EQ(s.surfaceTint, s.primary);
    }
  }
}

TEST(SeededColorScheme, DefaultSchemes) {
  const ColorScheme& light = defaultColorScheme(Brightness::light);
  // Comparing addresses shows that repeated calls return the same object, and the last check that
  // light and dark are separate objects.
  EXPECT_EQ(&light, &defaultColorScheme(Brightness::light));
  EXPECT_EQ(light, seededColorScheme(Brightness::light, Color::fromArgb(0xFF6750A4), ColorStyle::soft));
  EXPECT_EQ(defaultColorScheme(Brightness::dark).brightness, Brightness::dark);
  EXPECT_NE(&light, &defaultColorScheme(Brightness::dark));
}

}  // namespace
}  // namespace orvia
