/*
 * Turns a source colour into the palettes of a scheme. Each factory reads the source's hue, and
 * content its chroma too, builds five palettes and hands them to the constructor, which adds the
 * error palette and takes a new id. The content variant finds its tertiary colour by walking round
 * the hue circle in analogueOf, which weighs colours by temperature, and passes it through
 * fixIfDisliked.
 */
#include "orvia_ui/hct/dynamic_scheme.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <numbers>

#include "orvia_ui/hct/hct_solver.h"

namespace orvia {

namespace {
// Ids start at 1. Copying a scheme copies its id, so role caches keyed by id treat the copy and
// its source as one.
std::uint64_t nextSchemeId() {
  static std::uint64_t counter = 0;  // UI thread only
  return ++counter;
}
}  // namespace

const char* toString(Variant v) {
  switch (v) {
    case Variant::monochrome: return "Variant.monochrome";
    case Variant::tonalSpot: return "Variant.tonalSpot";
    case Variant::content: return "Variant.content";
  }
  return "Variant.?";
}

DynamicScheme::DynamicScheme(const Hct& source, Variant v, bool dark, TonalPalettePtr primary,
                             TonalPalettePtr secondary, TonalPalettePtr tertiary, TonalPalettePtr neutral,
                             TonalPalettePtr neutralVariant)
    : sourceColorArgb(source.argb()),
      sourceColorHct(source),
      variant(v),
      isDark(dark),
      primaryPalette(std::move(primary)),
      secondaryPalette(std::move(secondary)),
      tertiaryPalette(std::move(tertiary)),
      neutralPalette(std::move(neutral)),
      neutralVariantPalette(std::move(neutralVariant)),
      errorPalette(TonalPalette::of(25.0, 84.0)),
      id_(nextSchemeId()) {}

DynamicScheme DynamicScheme::tonalSpot(const Hct& source, bool isDark) {
  const double h = source.hue();
  // The source gives only its hue here; the chromas are fixed. The tertiary hue has to wrap: 330 +
  // 60 = 390 becomes 30.
  return DynamicScheme(source, Variant::tonalSpot, isDark, TonalPalette::of(h, 36.0), TonalPalette::of(h, 16.0),
                       TonalPalette::of(MathUtils::sanitizeDegreesDouble(h + 60.0), 24.0),
                       TonalPalette::of(h, 6.0), TonalPalette::of(h, 8.0));
}

DynamicScheme DynamicScheme::content(const Hct& source, bool isDark) {
  const double h = source.hue();
  const double c = source.chroma();
  // The two secondary chroma rules meet at c = 64: a chroma of 80 gives max(48, 40) = 48, and 40
  // gives max(8, 20) = 20, so the result does not go below zero. fixIfDisliked must run after
  // analogueOf, because the walk can end in the disliked range.
  return DynamicScheme(source, Variant::content, isDark, TonalPalette::of(h, c),
                       TonalPalette::of(h, std::max(c - 32.0, c * 0.5)),
                       TonalPalette::fromHct(fixIfDisliked(analogueOf(source))), TonalPalette::of(h, c / 8.0),
                       TonalPalette::of(h, c / 8.0 + 4.0));
}

DynamicScheme DynamicScheme::monochrome(const Hct& source, bool isDark) {
  const double h = source.hue();
  return DynamicScheme(source, Variant::monochrome, isDark, TonalPalette::of(h, 0.0), TonalPalette::of(h, 0.0),
                       TonalPalette::of(h, 0.0), TonalPalette::of(h, 0.0), TonalPalette::of(h, 0.0));
}

DynamicScheme DynamicScheme::ofVariant(Variant variant, const Hct& source, bool isDark) {
  switch (variant) {
    case Variant::monochrome: return monochrome(source, isDark);
    case Variant::tonalSpot: return tonalSpot(source, isDark);
    case Variant::content: break;
  }
  return content(source, isDark);
}

Hct fixIfDisliked(const Hct& hct) {
  // Rounding serves the test only; the replacement keeps the exact hue and chroma. Hue 89.6 counts
  // as 90 and passes, while tone 64.5 counts as 65 and is left alone.
  const double hue = std::round(hct.hue());
  const double chroma = std::round(hct.chroma());
  const double tone = std::round(hct.tone());
  const bool huePasses = hue >= 90.0 && hue <= 111.0;
  if (huePasses && chroma > 16.0 && tone < 65.0) return Hct::from(hct.hue(), hct.chroma(), 70.0);
  return hct;
}

double rawTemperature(const Hct& hct) {
  const Vec3 lab = ColorUtils::labFromArgb(hct.argb());
  const double hue = MathUtils::sanitizeDegreesDouble(std::atan2(lab[2], lab[1]) * 180.0 / std::numbers::pi);
  const double chroma = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
  // The cosine peaks at Lab hue 50, the warmest, and is lowest at 230. A grey has chroma 0 and so
  // gets -0.5 whatever its hue.
  return -0.5 + 0.02 * std::pow(chroma, 1.07) *
                    std::cos(MathUtils::sanitizeDegreesDouble(hue - 50.0) * std::numbers::pi / 180.0);
}

namespace {
// Must stay the same formula as rawTemperature, since analogueOf puts results of both on one
// scale.
double rawTemperatureOfArgb(Argb argb) {
  const Vec3 lab = ColorUtils::labFromArgb(argb);
  const double hue = MathUtils::sanitizeDegreesDouble(std::atan2(lab[2], lab[1]) * 180.0 / std::numbers::pi);
  const double chroma = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
  return -0.5 + 0.02 * std::pow(chroma, 1.07) *
                    std::cos(MathUtils::sanitizeDegreesDouble(hue - 50.0) * std::numbers::pi / 180.0);
}
}  // namespace

// The colour at which the walk round the hue circle from the source has covered a sixth of
// the total change of relative temperature. Only the ARGB of each of the 361 colours is
// needed for its temperature; the Hct is built for the one returned.
Hct analogueOf(const Hct& source) {
  std::array<Argb, 361> colours;
  std::array<double, 361> temps;
  const double chroma = source.chroma();
  const double tone = source.tone();
  for (int i = 0; i <= 360; ++i) {
    colours[size_t(i)] = HctSolver::solveToInt(double(i), chroma, tone);
    temps[size_t(i)] = rawTemperatureOfArgb(colours[size_t(i)]);
  }
  const double sourceTemp = rawTemperature(source);
  double lo = sourceTemp, hi = sourceTemp;
  for (double t : temps) {
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  const double range = hi - lo;
  // When all temperatures match, each rel is 0.5, total and step are 0, and the walk stops one
  // degree past the start; the test also avoids 0 / 0.
  auto rel = [&](int i) { return range == 0.0 ? 0.5 : (temps[size_t(i)] - lo) / range; };

  const int start = std::clamp(int(std::round(source.hue())), 0, 360);
  double total = 0.0;
  int previous = start;
  for (int i = 0; i < 360; ++i) {
    const int index = (start + i) % 360;
    total += std::fabs(rel(index) - rel(previous));
    previous = index;
  }
  // If the temperature rises once and falls once round the circle, total is about 2 and step about
  // 0.33.
  const double step = total / 6.0;
  double running = 0.0;
  previous = start;
  for (int j = 1; j <= 360; ++j) {
    const int index = (start + j) % 360;
    running += std::fabs(rel(index) - rel(previous));
    if (running >= step) return Hct::fromInt(colours[size_t(index)]);
    previous = index;
  }
  return Hct::fromInt(colours[size_t(start % 360)]);
}

}  // namespace orvia
