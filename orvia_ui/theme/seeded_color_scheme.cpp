/*
 * Grows a whole ColorScheme from one seed colour by resolving Material roles against a dynamic
 * scheme, then replacing some of them with the kit's own accent, container and surface rules. The
 * style picks the variant, and through it the palettes, while the brightness picks tones. A single
 * static slot holds the last dynamic scheme, so a light and dark pair of the same seed shares its
 * palettes. That slot and the map of default schemes are unlocked shared state, which ties these
 * functions to one thread.
 */
#include "orvia_ui/theme/seeded_color_scheme.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "orvia_ui/hct/hct_solver.h"
#include "orvia_ui/hct/material_dynamic_colors.h"

namespace orvia {

namespace {

using MDC = MaterialDynamicColors;

// The one-entry cache of the last dynamic scheme built (UI thread only).
std::shared_ptr<const DynamicScheme>& cachedScheme() {
  static std::shared_ptr<const DynamicScheme> scheme;
  return scheme;
}

// The cache key is the seed and the variant, not the brightness. On a hit a new scheme object is
// still built for the requested brightness, and only the palettes are carried over. The result is
// returned by value, so a caller's scheme outlives a later call that replaces the slot.
std::shared_ptr<const DynamicScheme> dynamicScheme(const Hct& source, bool dark, ColorStyle style) {
  const Variant variant = variantOf(style);
  auto& cache = cachedScheme();
  if (cache && cache->sourceColorArgb == source.argb() && cache->variant == variant) {
    // Same seed and style: share the five palettes (and their memoised tones).
    cache = std::make_shared<const DynamicScheme>(source, variant, dark, cache->primaryPalette,
                                                  cache->secondaryPalette, cache->tertiaryPalette,
                                                  cache->neutralPalette, cache->neutralVariantPalette);
    return cache;
  }
  cache = std::make_shared<const DynamicScheme>(DynamicScheme::ofVariant(variant, source, dark));
  return cache;
}

// Forces the alpha bits to full: 0x006750A4 becomes 0xFF6750A4.
Color opaque(Argb argb) { return Color::fromArgb(0xFF000000u | argb); }

struct Accent {
  Color onAccent;
  Color accent;
};

// The seed pulled into a usable tone band, with its own on-colour.
Accent accentOf(const Color& seed, const Hct& h, bool dark) {
  // In light schemes the seed's tone is clamped to 35..60, in dark ones it is first raised by 3
  // and then clamped to 50..75. A seed of tone 40 stays at 40 in light, but in dark it goes to 43
  // and then up to 50.
  const double t = h.tone();
  double target = dark ? t + 3.0 : t;
  const double lo = dark ? 50.0 : 35.0;
  const double hi = dark ? 75.0 : 60.0;
  // std::clamp would pass a NaN through, since its comparisons are all false, so that case is
  // settled first with the upper bound.
  target = std::isnan(target) ? hi : std::clamp(target, lo, hi);
  // An unmoved tone returns the seed itself, sparing it a round trip through the solver that could
  // shift its channels. In dark schemes this happens only at tone 75, where the raised 78 is
  // clamped back.
  const Color accent = target == t ? seed : opaque(HctSolver::solveToInt(h.hue(), h.chroma(), target));
  // White is used up to tone 60, which covers every light accent. Only dark accents above 60 take
  // the near-black tone 10 of the seed's hue.
  const Color onAccent = target <= 60.0 ? Color::fromArgb(0xFFFFFFFF)
                                        : opaque(TonalPalette::of(h.hue(), h.chroma())->get(10));
  return {onAccent, accent};
}

}  // namespace

const char* toString(ColorStyle s) {
  switch (s) {
    case ColorStyle::vivid: return "ColorStyle.vivid";
    case ColorStyle::tinted: return "ColorStyle.tinted";
    case ColorStyle::soft: return "ColorStyle.soft";
    case ColorStyle::monochrome: return "ColorStyle.monochrome";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "ColorStyle.?";
}

// Matches the bare name exactly, including case. The prefixed text that toString produces, such as
// "ColorStyle.vivid", is not accepted.
std::optional<ColorStyle> colorStyleFromName(QStringView name) {
  if (name == u"vivid") return ColorStyle::vivid;
  if (name == u"tinted") return ColorStyle::tinted;
  if (name == u"soft") return ColorStyle::soft;
  if (name == u"monochrome") return ColorStyle::monochrome;
  return std::nullopt;
}

// Because vivid and tinted map to the same variant, switching between them for one seed hits the
// scheme cache. Their difference is made later, in the neutral chroma.
Variant variantOf(ColorStyle style) {
  switch (style) {
    case ColorStyle::vivid:
    case ColorStyle::tinted: return Variant::content;
    case ColorStyle::soft: return Variant::tonalSpot;
    case ColorStyle::monochrome: return Variant::monochrome;
  }
  return Variant::content;
}

ColorScheme seededColorScheme(Brightness brightness, const Color& seedColor, ColorStyle style) {
  const bool dark = brightness == Brightness::dark;
  const Argb seed = seedColor.toArgb();
  const Hct h = Hct::fromInt(seed);
  // Holds a share of the scheme for the whole function, because d and both lambdas below refer to
  // it.
  const std::shared_ptr<const DynamicScheme> keep = dynamicScheme(h, dark, style);
  const DynamicScheme& d = *keep;

  // The primary container pair keeps the primary hue but caps chroma at 48, and its tones 90 and
  // 30 swap places between light and dark.
  const TonalPalettePtr container =
      TonalPalette::of(d.primaryPalette->hue(), std::min(d.primaryPalette->chroma(), 48.0));
  // Tinted gives the surfaces a sixth of the seed's chroma, at most 10: chroma 48 yields 8, and 90
  // would yield 15 but is held at 10. When set, this value replaces the per-role caps passed to
  // neutral.
  const std::optional<double> neutralChroma =
      style == ColorStyle::tinted ? std::optional<double>(std::min(h.chroma() / 6.0, 10.0)) : std::nullopt;
  std::optional<Accent> accent;
  // Left empty for soft and monochrome, whose primary and onPrimary then come from the variant's
  // own roles.
  if (style == ColorStyle::vivid || style == ColorStyle::tinted) accent = accentOf(seedColor, h, dark);

  auto role = [&](const DynamicColor& r) { return opaque(r.getArgb(d)); };
  // A surface-family role rebuilt with a chroma cap (or the tinted style's one chroma) and,
  // in dark schemes, an optional fixed tone.
  auto neutral = [&](const DynamicColor& r, double maxChroma, std::optional<double> darkTone = std::nullopt) {
    const TonalPalette& p = r.palette(d);
    const double chroma = neutralChroma ? *neutralChroma : std::min(p.chroma(), maxChroma);
    const double tone = dark && darkTone ? *darkTone : r.getTone(d);
    return opaque(HctSolver::solveToInt(p.hue(), chroma, tone));
  };

  ColorScheme s;
  s.brightness = brightness;
  s.primary = accent ? accent->accent : role(MDC::primary());
  s.onPrimary = accent ? accent->onAccent : role(MDC::onPrimary());
  s.primaryContainer = opaque(container->get(dark ? 30 : 90));
  s.onPrimaryContainer = opaque(container->get(dark ? 90 : 30));
  s.primaryFixed = role(MDC::primaryFixed());
  s.primaryFixedDim = role(MDC::primaryFixedDim());
  s.onPrimaryFixed = role(MDC::onPrimaryFixed());
  s.onPrimaryFixedVariant = role(MDC::onPrimaryFixedVariant());
  s.secondary = role(MDC::secondary());
  s.onSecondary = role(MDC::onSecondary());
  s.secondaryContainer = role(MDC::secondaryContainer());
  s.onSecondaryContainer = role(MDC::onSecondaryContainer());
  s.secondaryFixed = role(MDC::secondaryFixed());
  s.secondaryFixedDim = role(MDC::secondaryFixedDim());
  s.onSecondaryFixed = role(MDC::onSecondaryFixed());
  s.onSecondaryFixedVariant = role(MDC::onSecondaryFixedVariant());
  s.tertiary = role(MDC::tertiary());
  s.onTertiary = role(MDC::onTertiary());
  s.tertiaryContainer = role(MDC::tertiaryContainer());
  s.onTertiaryContainer = role(MDC::onTertiaryContainer());
  s.tertiaryFixed = role(MDC::tertiaryFixed());
  s.tertiaryFixedDim = role(MDC::tertiaryFixedDim());
  s.onTertiaryFixed = role(MDC::onTertiaryFixed());
  s.onTertiaryFixedVariant = role(MDC::onTertiaryFixedVariant());
  s.error = role(MDC::error());
  s.onError = role(MDC::onError());
  s.errorContainer = role(MDC::errorContainer());
  s.onErrorContainer = role(MDC::onErrorContainer());
  s.surface = neutral(MDC::surface(), dark ? 3.0 : 1.5);
  // Dark schemes take tone 97 from the role's palette instead of the tone the role would resolve
  // to.
  s.onSurface = dark ? opaque(MDC::onSurface().palette(d).get(97)) : role(MDC::onSurface());
  s.surfaceDim = neutral(MDC::surfaceDim(), 3.0);
  s.surfaceBright = neutral(MDC::surfaceBright(), dark ? 3.0 : 1.5);
  s.surfaceContainerLowest = neutral(MDC::surfaceContainerLowest(), 3.0);
  s.surfaceContainerLow = neutral(MDC::surfaceContainerLow(), 3.0);
  // The last argument counts only in dark schemes, where the three container levels sit at tones
  // 15, 21 and 27, six apart. Light schemes use each role's own tone.
  s.surfaceContainer = neutral(MDC::surfaceContainer(), 3.0, 15.0);
  s.surfaceContainerHigh = neutral(MDC::surfaceContainerHigh(), 3.0, 21.0);
  s.surfaceContainerHighest = neutral(MDC::surfaceContainerHighest(), 3.0, 27.0);
  s.onSurfaceVariant = role(MDC::onSurfaceVariant());
  s.outline = role(MDC::outline());
  s.outlineVariant = neutral(MDC::outlineVariant(), 4.0);
  s.shadow = role(MDC::shadow());
  s.scrim = role(MDC::scrim());
  s.inverseSurface = role(MDC::inverseSurface());
  s.inverseOnSurface = role(MDC::inverseOnSurface());
  s.inversePrimary = role(MDC::inversePrimary());
  // Copies the final primary, so it must follow that assignment to pick up an accent override.
  s.surfaceTint = s.primary;
  return s;
}

// The first call for a brightness runs seededColorScheme, which also replaces the one-entry
// dynamic scheme cache. Later calls leave that cache alone.
const ColorScheme& defaultColorScheme(Brightness brightness) {
  static std::map<Brightness, ColorScheme> schemes;  // UI thread only; node addresses are stable
  auto it = schemes.find(brightness);
  if (it == schemes.end())
    it = schemes.emplace(brightness, seededColorScheme(brightness, Color::fromArgb(0xFF6750A4), ColorStyle::soft))
             .first;
  return it->second;
}

namespace detail {
std::shared_ptr<const DynamicScheme> lastDynamicScheme() { return cachedScheme(); }
}  // namespace detail

}  // namespace orvia
