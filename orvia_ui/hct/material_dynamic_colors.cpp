#include "orvia_ui/hct/material_dynamic_colors.h"

#include <algorithm>
#include <cmath>

namespace orvia {

namespace {

using S = const DynamicScheme&;
using MDC = MaterialDynamicColors;

bool isMonochrome(S s) { return s.variant == Variant::monochrome; }
bool isContent(S s) { return s.variant == Variant::content; }

TonalPalette& primaryP(S s) { return *s.primaryPalette; }
TonalPalette& secondaryP(S s) { return *s.secondaryPalette; }
TonalPalette& tertiaryP(S s) { return *s.tertiaryPalette; }
TonalPalette& neutralP(S s) { return *s.neutralPalette; }
TonalPalette& neutralVariantP(S s) { return *s.neutralVariantPalette; }
TonalPalette& errorP(S s) { return *s.errorPalette; }

const DynamicColor& highest(S s) { return MDC::highestSurface(s); }

// Memo kinds on a palette (TonalPalette::memoised).
constexpr int kMemoChromaSearchDown = 1;
constexpr int kMemoChromaSearchUp = 2;
constexpr int kMemoDislikedTone = 3;

// The search for a tone that reaches a chroma (content containers), over a palette's own
// tones: its candidates are integer tones when the start tone is one, so they come from (and
// fill) the palette's tone memo; only their chroma is computed. The stepping rule is the
// usual one, unchanged.
template <typename ColourAt>
double searchChromaByTone(double chroma, double tone, bool byDecreasingTone, ColourAt&& chromaAt) {
  double answer = tone;
  double closestChroma = chromaAt(tone);
  if (closestChroma < chroma) {
    double chromaPeak = closestChroma;
    while (closestChroma < chroma) {
      answer += byDecreasingTone ? -1.0 : 1.0;
      const double potential = chromaAt(answer);
      if (chromaPeak > potential) break;
      if (std::fabs(potential - chroma) < 0.4) break;
      if (std::fabs(potential - chroma) < std::fabs(closestChroma - chroma)) closestChroma = potential;
      chromaPeak = std::max(chromaPeak, potential);
    }
  }
  return answer;
}

// A surface-family role: a fixed light and dark tone, a background for others, no contrast.
DynamicColor surfaceRole(double light, double dark) {
  return DynamicColor(neutralP, [light, dark](S s) { return s.isDark ? dark : light; },
                      {.isBackground = true});
}

DynamicColor::PairFn pair(const DynamicColor& (*a)(), const DynamicColor& (*b)(), TonePolarity polarity,
                          bool stayTogether) {
  return [a, b, polarity, stayTogether](S) { return ToneDeltaPair{&a(), &b(), 10.0, polarity, stayTogether}; };
}

}  // namespace

const DynamicColor& MDC::highestSurface(S s) { return s.isDark ? surfaceBright() : surfaceDim(); }

// ---- primary ---------------------------------------------------------------------------

const DynamicColor& MDC::primary() {
  static const DynamicColor role(
      primaryP,
      [](S s) {
        if (isMonochrome(s)) return s.isDark ? 100.0 : 0.0;
        return s.isDark ? 80.0 : 40.0;
      },
      {.background = highest, .contrast = 4.5, .isBackground = true,
       .toneDeltaPair = pair(primaryContainer, primary, TonePolarity::nearer, false)});
  return role;
}

const DynamicColor& MDC::onPrimary() {
  static const DynamicColor role(
      primaryP,
      [](S s) {
        if (isMonochrome(s)) return s.isDark ? 10.0 : 90.0;
        return s.isDark ? 20.0 : 100.0;
      },
      {.background = [](S) -> const DynamicColor& { return primary(); }, .contrast = 7.0});
  return role;
}

const DynamicColor& MDC::primaryContainer() {
  static const DynamicColor role(
      primaryP,
      [](S s) {
        if (isContent(s)) return s.sourceColorHct.tone();
        if (isMonochrome(s)) return s.isDark ? 85.0 : 25.0;
        return s.isDark ? 30.0 : 90.0;
      },
      {.background = highest, .contrast = 1.0, .isBackground = true,
       .toneDeltaPair = pair(primaryContainer, primary, TonePolarity::nearer, false)});
  return role;
}

const DynamicColor& MDC::inversePrimary() {
  static const DynamicColor role(primaryP, [](S s) { return s.isDark ? 40.0 : 80.0; },
                                 {.background = [](S) -> const DynamicColor& { return inverseSurface(); },
                                  .contrast = 4.5});
  return role;
}

const DynamicColor& MDC::primaryFixed() {
  static const DynamicColor role(primaryP, [](S s) { return isMonochrome(s) ? 40.0 : 90.0; },
                                 {.background = highest, .contrast = 1.0, .isBackground = true,
                                  .toneDeltaPair = pair(primaryFixed, primaryFixedDim, TonePolarity::lighter, true)});
  return role;
}

const DynamicColor& MDC::primaryFixedDim() {
  static const DynamicColor role(primaryP, [](S s) { return isMonochrome(s) ? 30.0 : 80.0; },
                                 {.background = highest, .contrast = 1.0, .isBackground = true,
                                  .toneDeltaPair = pair(primaryFixed, primaryFixedDim, TonePolarity::lighter, true)});
  return role;
}

const DynamicColor& MDC::onPrimaryFixed() {
  static const DynamicColor role(primaryP, [](S s) { return isMonochrome(s) ? 100.0 : 10.0; },
                                 {.background = [](S) -> const DynamicColor& { return primaryFixedDim(); },
                                  .contrast = 7.0,
                                  .secondBackground = [](S) -> const DynamicColor& { return primaryFixed(); }});
  return role;
}

const DynamicColor& MDC::onPrimaryFixedVariant() {
  static const DynamicColor role(primaryP, [](S s) { return isMonochrome(s) ? 90.0 : 30.0; },
                                 {.background = [](S) -> const DynamicColor& { return primaryFixedDim(); },
                                  .contrast = 4.5,
                                  .secondBackground = [](S) -> const DynamicColor& { return primaryFixed(); }});
  return role;
}

// ---- secondary -------------------------------------------------------------------------

const DynamicColor& MDC::secondary() {
  static const DynamicColor role(
      secondaryP, [](S s) { return s.isDark ? 80.0 : 40.0; },
      {.background = highest, .contrast = 4.5, .isBackground = true,
       .toneDeltaPair = pair(secondaryContainer, secondary, TonePolarity::nearer, false)});
  return role;
}

const DynamicColor& MDC::onSecondary() {
  static const DynamicColor role(
      secondaryP,
      [](S s) {
        if (isMonochrome(s)) return s.isDark ? 10.0 : 100.0;
        return s.isDark ? 20.0 : 100.0;
      },
      {.background = [](S) -> const DynamicColor& { return secondary(); }, .contrast = 7.0});
  return role;
}

const DynamicColor& MDC::secondaryContainer() {
  static const DynamicColor role(
      secondaryP,
      [](S s) {
        const double initialTone = s.isDark ? 30.0 : 90.0;
        if (isMonochrome(s)) return s.isDark ? 30.0 : 85.0;
        if (!isContent(s)) return initialTone;
        return findDesiredChromaByTone(*s.secondaryPalette, initialTone, !s.isDark);
      },
      {.background = highest, .contrast = 1.0, .isBackground = true,
       .toneDeltaPair = pair(secondaryContainer, secondary, TonePolarity::nearer, false)});
  return role;
}

const DynamicColor& MDC::onSecondaryContainer() {
  static const DynamicColor role(
      secondaryP,
      [](S s) {
        if (isMonochrome(s)) return s.isDark ? 90.0 : 10.0;
        if (!isContent(s)) return s.isDark ? 90.0 : 30.0;
        return DynamicColor::foregroundTone(secondaryContainer().tone(s), 4.5);
      },
      {.background = [](S) -> const DynamicColor& { return secondaryContainer(); }, .contrast = 4.5});
  return role;
}

const DynamicColor& MDC::secondaryFixed() {
  static const DynamicColor role(
      secondaryP, [](S s) { return isMonochrome(s) ? 80.0 : 90.0; },
      {.background = highest, .contrast = 1.0, .isBackground = true,
       .toneDeltaPair = pair(secondaryFixed, secondaryFixedDim, TonePolarity::lighter, true)});
  return role;
}

const DynamicColor& MDC::secondaryFixedDim() {
  static const DynamicColor role(
      secondaryP, [](S s) { return isMonochrome(s) ? 70.0 : 80.0; },
      {.background = highest, .contrast = 1.0, .isBackground = true,
       .toneDeltaPair = pair(secondaryFixed, secondaryFixedDim, TonePolarity::lighter, true)});
  return role;
}

const DynamicColor& MDC::onSecondaryFixed() {
  static const DynamicColor role(secondaryP, [](S) { return 10.0; },
                                 {.background = [](S) -> const DynamicColor& { return secondaryFixedDim(); },
                                  .contrast = 7.0,
                                  .secondBackground = [](S) -> const DynamicColor& { return secondaryFixed(); }});
  return role;
}

const DynamicColor& MDC::onSecondaryFixedVariant() {
  static const DynamicColor role(secondaryP, [](S s) { return isMonochrome(s) ? 25.0 : 30.0; },
                                 {.background = [](S) -> const DynamicColor& { return secondaryFixedDim(); },
                                  .contrast = 4.5,
                                  .secondBackground = [](S) -> const DynamicColor& { return secondaryFixed(); }});
  return role;
}

// ---- tertiary --------------------------------------------------------------------------

const DynamicColor& MDC::tertiary() {
  static const DynamicColor role(
      tertiaryP,
      [](S s) {
        if (isMonochrome(s)) return s.isDark ? 90.0 : 25.0;
        return s.isDark ? 80.0 : 40.0;
      },
      {.background = highest, .contrast = 4.5, .isBackground = true,
       .toneDeltaPair = pair(tertiaryContainer, tertiary, TonePolarity::nearer, false)});
  return role;
}

const DynamicColor& MDC::onTertiary() {
  static const DynamicColor role(
      tertiaryP,
      [](S s) {
        if (isMonochrome(s)) return s.isDark ? 10.0 : 90.0;
        return s.isDark ? 20.0 : 100.0;
      },
      {.background = [](S) -> const DynamicColor& { return tertiary(); }, .contrast = 7.0});
  return role;
}

const DynamicColor& MDC::tertiaryContainer() {
  static const DynamicColor role(
      tertiaryP,
      [](S s) {
        if (isMonochrome(s)) return s.isDark ? 60.0 : 49.0;
        if (!isContent(s)) return s.isDark ? 30.0 : 90.0;
        // fixIfDisliked of the tertiary palette at the source tone, memoised on the palette.
        TonalPalette& p = *s.tertiaryPalette;
        return p.memoised(kMemoDislikedTone, s.sourceColorHct.tone(),
                          [&] { return fixIfDisliked(p.getHct(s.sourceColorHct.tone())).tone(); });
      },
      {.background = highest, .contrast = 1.0, .isBackground = true,
       .toneDeltaPair = pair(tertiaryContainer, tertiary, TonePolarity::nearer, false)});
  return role;
}

const DynamicColor& MDC::onTertiaryContainer() {
  static const DynamicColor role(
      tertiaryP,
      [](S s) {
        if (isMonochrome(s)) return s.isDark ? 0.0 : 100.0;
        if (!isContent(s)) return s.isDark ? 90.0 : 30.0;
        return DynamicColor::foregroundTone(tertiaryContainer().tone(s), 4.5);
      },
      {.background = [](S) -> const DynamicColor& { return tertiaryContainer(); }, .contrast = 4.5});
  return role;
}

const DynamicColor& MDC::tertiaryFixed() {
  static const DynamicColor role(
      tertiaryP, [](S s) { return isMonochrome(s) ? 40.0 : 90.0; },
      {.background = highest, .contrast = 1.0, .isBackground = true,
       .toneDeltaPair = pair(tertiaryFixed, tertiaryFixedDim, TonePolarity::lighter, true)});
  return role;
}

const DynamicColor& MDC::tertiaryFixedDim() {
  static const DynamicColor role(
      tertiaryP, [](S s) { return isMonochrome(s) ? 30.0 : 80.0; },
      {.background = highest, .contrast = 1.0, .isBackground = true,
       .toneDeltaPair = pair(tertiaryFixed, tertiaryFixedDim, TonePolarity::lighter, true)});
  return role;
}

const DynamicColor& MDC::onTertiaryFixed() {
  static const DynamicColor role(tertiaryP, [](S s) { return isMonochrome(s) ? 100.0 : 10.0; },
                                 {.background = [](S) -> const DynamicColor& { return tertiaryFixedDim(); },
                                  .contrast = 7.0,
                                  .secondBackground = [](S) -> const DynamicColor& { return tertiaryFixed(); }});
  return role;
}

const DynamicColor& MDC::onTertiaryFixedVariant() {
  static const DynamicColor role(tertiaryP, [](S s) { return isMonochrome(s) ? 90.0 : 30.0; },
                                 {.background = [](S) -> const DynamicColor& { return tertiaryFixedDim(); },
                                  .contrast = 4.5,
                                  .secondBackground = [](S) -> const DynamicColor& { return tertiaryFixed(); }});
  return role;
}

// ---- error -----------------------------------------------------------------------------

const DynamicColor& MDC::error() {
  static const DynamicColor role(errorP, [](S s) { return s.isDark ? 80.0 : 40.0; },
                                 {.background = highest, .contrast = 4.5, .isBackground = true,
                                  .toneDeltaPair = pair(errorContainer, error, TonePolarity::nearer, false)});
  return role;
}

const DynamicColor& MDC::onError() {
  static const DynamicColor role(errorP, [](S s) { return s.isDark ? 20.0 : 100.0; },
                                 {.background = [](S) -> const DynamicColor& { return error(); }, .contrast = 7.0});
  return role;
}

const DynamicColor& MDC::errorContainer() {
  static const DynamicColor role(errorP, [](S s) { return s.isDark ? 30.0 : 90.0; },
                                 {.background = highest, .contrast = 1.0, .isBackground = true,
                                  .toneDeltaPair = pair(errorContainer, error, TonePolarity::nearer, false)});
  return role;
}

const DynamicColor& MDC::onErrorContainer() {
  static const DynamicColor role(
      errorP,
      [](S s) {
        if (isMonochrome(s)) return s.isDark ? 90.0 : 10.0;
        return s.isDark ? 90.0 : 30.0;
      },
      {.background = [](S) -> const DynamicColor& { return errorContainer(); }, .contrast = 4.5});
  return role;
}

// ---- surfaces, outlines and the rest -----------------------------------------------------

const DynamicColor& MDC::surface() { static const DynamicColor r = surfaceRole(98, 6); return r; }
const DynamicColor& MDC::surfaceDim() { static const DynamicColor r = surfaceRole(87, 6); return r; }
const DynamicColor& MDC::surfaceBright() { static const DynamicColor r = surfaceRole(98, 24); return r; }
const DynamicColor& MDC::surfaceContainerLowest() { static const DynamicColor r = surfaceRole(100, 4); return r; }
const DynamicColor& MDC::surfaceContainerLow() { static const DynamicColor r = surfaceRole(96, 10); return r; }
const DynamicColor& MDC::surfaceContainer() { static const DynamicColor r = surfaceRole(94, 12); return r; }
const DynamicColor& MDC::surfaceContainerHigh() { static const DynamicColor r = surfaceRole(92, 17); return r; }
const DynamicColor& MDC::surfaceContainerHighest() { static const DynamicColor r = surfaceRole(90, 22); return r; }

const DynamicColor& MDC::onSurface() {
  static const DynamicColor role(neutralP, [](S s) { return s.isDark ? 90.0 : 10.0; },
                                 {.background = highest, .contrast = 7.0});
  return role;
}

const DynamicColor& MDC::onSurfaceVariant() {
  static const DynamicColor role(neutralVariantP, [](S s) { return s.isDark ? 80.0 : 30.0; },
                                 {.background = highest, .contrast = 4.5});
  return role;
}

const DynamicColor& MDC::inverseSurface() {
  static const DynamicColor role(neutralP, [](S s) { return s.isDark ? 90.0 : 20.0; });
  return role;
}

const DynamicColor& MDC::inverseOnSurface() {
  static const DynamicColor role(neutralP, [](S s) { return s.isDark ? 20.0 : 95.0; },
                                 {.background = [](S) -> const DynamicColor& { return inverseSurface(); },
                                  .contrast = 7.0});
  return role;
}

const DynamicColor& MDC::outline() {
  static const DynamicColor role(neutralVariantP, [](S s) { return s.isDark ? 60.0 : 50.0; },
                                 {.background = highest, .contrast = 3.0});
  return role;
}

const DynamicColor& MDC::outlineVariant() {
  static const DynamicColor role(neutralVariantP, [](S s) { return s.isDark ? 30.0 : 80.0; },
                                 {.background = highest, .contrast = 1.0});
  return role;
}

const DynamicColor& MDC::shadow() { static const DynamicColor r(neutralP, [](S) { return 0.0; }); return r; }
const DynamicColor& MDC::scrim() { static const DynamicColor r(neutralP, [](S) { return 0.0; }); return r; }

double MDC::findDesiredChromaByTone(double hue, double chroma, double tone, bool byDecreasingTone) {
  return searchChromaByTone(chroma, tone, byDecreasingTone,
                            [&](double t) { return Hct::from(hue, chroma, t).chroma(); });
}

double MDC::findDesiredChromaByTone(TonalPalette& palette, double tone, bool byDecreasingTone) {
  const int kind = byDecreasingTone ? kMemoChromaSearchDown : kMemoChromaSearchUp;
  return palette.memoised(kind, tone, [&] {
    return searchChromaByTone(palette.chroma(), tone, byDecreasingTone, [&](double t) {
      if (t == std::floor(t) && t >= 0.0 && t <= 100.0) return hueAndChromaOf(palette.get(int(t))).chroma;
      return Hct::from(palette.hue(), palette.chroma(), t).chroma();
    });
  });
}

const std::vector<MDC::NamedRole>& MDC::all() {
  static const std::vector<NamedRole> roles = {
      {"primary", primary},
      {"onPrimary", onPrimary},
      {"primaryContainer", primaryContainer},
      {"inversePrimary", inversePrimary},
      {"primaryFixed", primaryFixed},
      {"primaryFixedDim", primaryFixedDim},
      {"onPrimaryFixed", onPrimaryFixed},
      {"onPrimaryFixedVariant", onPrimaryFixedVariant},
      {"secondary", secondary},
      {"onSecondary", onSecondary},
      {"secondaryContainer", secondaryContainer},
      {"onSecondaryContainer", onSecondaryContainer},
      {"secondaryFixed", secondaryFixed},
      {"secondaryFixedDim", secondaryFixedDim},
      {"onSecondaryFixed", onSecondaryFixed},
      {"onSecondaryFixedVariant", onSecondaryFixedVariant},
      {"tertiary", tertiary},
      {"onTertiary", onTertiary},
      {"tertiaryContainer", tertiaryContainer},
      {"onTertiaryContainer", onTertiaryContainer},
      {"tertiaryFixed", tertiaryFixed},
      {"tertiaryFixedDim", tertiaryFixedDim},
      {"onTertiaryFixed", onTertiaryFixed},
      {"onTertiaryFixedVariant", onTertiaryFixedVariant},
      {"error", error},
      {"onError", onError},
      {"errorContainer", errorContainer},
      {"onErrorContainer", onErrorContainer},
      {"surface", surface},
      {"surfaceDim", surfaceDim},
      {"surfaceBright", surfaceBright},
      {"surfaceContainerLowest", surfaceContainerLowest},
      {"surfaceContainerLow", surfaceContainerLow},
      {"surfaceContainer", surfaceContainer},
      {"surfaceContainerHigh", surfaceContainerHigh},
      {"surfaceContainerHighest", surfaceContainerHighest},
      {"onSurface", onSurface},
      {"onSurfaceVariant", onSurfaceVariant},
      {"inverseSurface", inverseSurface},
      {"inverseOnSurface", inverseOnSurface},
      {"outline", outline},
      {"outlineVariant", outlineVariant},
      {"shadow", shadow},
      {"scrim", scrim},
  };
  return roles;
}

}  // namespace orvia
