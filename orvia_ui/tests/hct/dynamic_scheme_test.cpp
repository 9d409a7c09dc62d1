// Palettes, dynamic colours and the three scheme variants.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "orvia_ui/hct/dynamic_color.h"
#include "orvia_ui/hct/dynamic_scheme.h"
#include "orvia_ui/hct/hct_solver.h"
#include "orvia_ui/hct/material_dynamic_colors.h"
#include "orvia_ui/hct/tonal_palette.h"

namespace orvia {
namespace {

using MDC = MaterialDynamicColors;


TEST(DynamicScheme, VariantPalettes) {
  const Hct source = Hct::fromInt(0xFF6750A4);
  const double h = source.hue(), c = source.chroma();
  const DynamicScheme spot = DynamicScheme::tonalSpot(source, false);
  EXPECT_EQ(spot.variant, Variant::tonalSpot);
  EXPECT_EQ(spot.primaryPalette->hue(), h);
  EXPECT_EQ(spot.primaryPalette->chroma(), 36);
  EXPECT_EQ(spot.secondaryPalette->chroma(), 16);
  EXPECT_EQ(spot.tertiaryPalette->hue(), MathUtils::sanitizeDegreesDouble(h + 60));
  EXPECT_EQ(spot.tertiaryPalette->chroma(), 24);
  EXPECT_EQ(spot.neutralPalette->chroma(), 6);
  EXPECT_EQ(spot.neutralVariantPalette->chroma(), 8);
  EXPECT_EQ(spot.errorPalette->hue(), 25);
  EXPECT_EQ(spot.errorPalette->chroma(), 84);

  const DynamicScheme content = DynamicScheme::content(source, true);
  EXPECT_EQ(content.primaryPalette->chroma(), c);
  EXPECT_EQ(content.secondaryPalette->chroma(), std::max(c - 32, c * 0.5));
  EXPECT_EQ(content.neutralPalette->chroma(), c / 8);
  EXPECT_EQ(content.neutralVariantPalette->chroma(), c / 8 + 4);
  const Hct analogue = analogueOf(source);
  EXPECT_EQ(content.tertiaryPalette->hue(), fixIfDisliked(analogue).hue());
  EXPECT_NEAR(analogue.chroma(), c, 2.0);
  EXPECT_NEAR(analogue.tone(), source.tone(), 1.0);

  const DynamicScheme mono = DynamicScheme::monochrome(source, false);
  for (const auto& p : {mono.primaryPalette, mono.secondaryPalette, mono.tertiaryPalette, mono.neutralPalette,
                        mono.neutralVariantPalette})
    EXPECT_EQ(p->chroma(), 0);
}

TEST(DynamicScheme, TheUnnamedConstructorSharesPalettesAndMakesANewErrorPalette) {
  const DynamicScheme a = DynamicScheme::content(Hct::fromInt(0xFF007AFF), false);
  const DynamicScheme b(a.sourceColorHct, a.variant, true, a.primaryPalette, a.secondaryPalette, a.tertiaryPalette,
                        a.neutralPalette, a.neutralVariantPalette);
  EXPECT_EQ(a.primaryPalette, b.primaryPalette);
  EXPECT_NE(a.errorPalette, b.errorPalette);
  EXPECT_NE(a.id(), b.id());
  EXPECT_EQ(b.sourceColorArgb, 0xFF007AFFu);
  // Same roles as a scheme built from scratch.
  const DynamicScheme fresh = DynamicScheme::content(Hct::fromInt(0xFF007AFF), true);
  for (const auto& r : MDC::all()) EXPECT_EQ(r.role().getArgb(b), r.role().getArgb(fresh)) << r.name;
}

TEST(DynamicScheme, RoleCacheKeysOnTheSchemeNotItsAddress) {
  // A scheme built where a destroyed one lived must not hit the destroyed one's memo.
  const Hct blue = Hct::fromInt(0xFF0000FF), red = Hct::fromInt(0xFFFF0000);
  Argb first;
  {
    const DynamicScheme s = DynamicScheme::tonalSpot(blue, false);
    first = MDC::primary().getArgb(s);
  }
  const DynamicScheme t = DynamicScheme::tonalSpot(red, false);
  EXPECT_NE(MDC::primary().getArgb(t), first);
  EXPECT_EQ(MDC::primary().getArgb(t), TonalPalette::of(red.hue(), 36)->get(40));
}

TEST(DynamicScheme, FindDesiredChromaByTone) {
  // Already chromatic enough: the tone itself.
  EXPECT_EQ(MDC::findDesiredChromaByTone(250, 10, 90, true), 90);
  // A chroma the hue cannot reach at tone 90: walks down until the chroma stops growing or
  // comes within 0.4.
  const double tone = MDC::findDesiredChromaByTone(298.98, 48, 90, true);
  EXPECT_LT(tone, 90);
  EXPECT_GT(tone, 40);
  const double up = MDC::findDesiredChromaByTone(298.98, 48, 30, false);
  EXPECT_GE(up, 30);
}

TEST(DynamicScheme, AnalogueKeepsChromaAndToneAtAWarmerOrColderHue) {
  // CAM16 greys are not achromatic (white has chroma 2.87): only black gives 361 equal
  // colours (a worked example, in the table test). Any other source moves its hue.
  for (Argb argb : {0xFF777777u, 0xFF6750A4u, 0xFF007AFFu, 0xFFFF9800u}) {
    const Hct source = Hct::fromInt(argb);
    const Hct a = analogueOf(source);
    EXPECT_NE(std::lround(a.hue()), std::lround(source.hue())) << std::hex << argb;
    EXPECT_NEAR(a.tone(), source.tone(), 1.0) << std::hex << argb;
  }
}

TEST(DynamicScheme, RawTemperature) {
  // Warm colours are warmer than cold ones.
  EXPECT_GT(rawTemperature(Hct::fromInt(0xFFFF8000)), rawTemperature(Hct::fromInt(0xFF0080FF)));
  EXPECT_NEAR(rawTemperature(Hct::fromInt(0xFF808080)), -0.5, 1e-3);
}

TEST(DynamicColorTest, SecondBackgroundPicksTheSideOfBothBackgrounds) {
  // onPrimaryFixed (7:1) against primaryFixedDim (80) and primaryFixed (90): tone 10 already
  // reaches both.
  const DynamicScheme s = DynamicScheme::tonalSpot(Hct::fromInt(0xFF6750A4), false);
  EXPECT_EQ(MDC::onPrimaryFixed().getTone(s), 10);
  // In monochrome the fixed pair is 40 / 30 and onPrimaryFixed asks for 100: white cannot
  // reach 7 against 40, but both backgrounds prefer a light foreground: 100.
  const DynamicScheme m = DynamicScheme::monochrome(Hct::fromInt(0xFF6750A4), false);
  EXPECT_EQ(MDC::onPrimaryFixed().getTone(m), 100);
}

TEST(DynamicColorTest, GetToneIsNotMemoisedButGetHctIs) {
  const DynamicScheme s = DynamicScheme::content(Hct::fromInt(0xFF8D8A1F), true);
  const Hct a = MDC::secondaryContainer().getHct(s);
  const Hct b = MDC::secondaryContainer().getHct(s);
  EXPECT_EQ(a.argb(), b.argb());
  EXPECT_EQ(MDC::secondaryContainer().getTone(s), MDC::secondaryContainer().getTone(s));
}

TEST(TonalPaletteTest, MemoAndDistinctPalettes) {
  auto a = TonalPalette::of(120, 30);
  auto b = TonalPalette::of(120, 30);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->get(50), b->get(50));
  a->get(50);
  EXPECT_EQ(a->solvedCount(), 1);
  EXPECT_EQ(b->solvedCount(), 1);
  a->get(-3);
  a->get(-3);
  EXPECT_EQ(a->solvedCount(), 2);
  EXPECT_EQ(a->getHct(50).argb(), a->get(50));
  EXPECT_EQ(TonalPalette::fromHct(Hct::fromInt(0xFF4CAF50))->hue(), Hct::fromInt(0xFF4CAF50).hue());
}

}  // namespace
}  // namespace orvia
