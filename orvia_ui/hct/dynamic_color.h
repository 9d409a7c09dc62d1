#pragma once
// Contrast routines and the dynamic colour: a role whose tone is chosen per
// scheme so that it keeps a minimum contrast against its background role and a fixed tone
// distance from its partner role. The kit has no contrast level: each role carries the one
// ratio of the library's standard contrast.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "orvia_ui/hct/hct.h"
#include "orvia_ui/hct/tonal_palette.h"

namespace orvia {

class DynamicScheme;

// WCAG-style contrast of tones (L* 0..100): (Y_light + 5) / (Y_dark + 5), Y in 0..100.
struct Contrast {
  static double ratioOfYs(double y1, double y2);
  // Both tones are clamped to 0..100 first; the order does not matter.
  static double ratioOfTones(double toneA, double toneB);
  // The darkest tone reaching the ratio above the tone, or -1 when impossible.
  static double lighter(double tone, double ratio);
  // The lightest tone reaching the ratio below the tone, or -1 when impossible.
  static double darker(double tone, double ratio);
  static double lighterUnsafe(double tone, double ratio);  // lighter, or 100
  static double darkerUnsafe(double tone, double ratio);   // darker, or 0
};

enum class TonePolarity { nearer, lighter };
const char* toString(TonePolarity p);  // "TonePolarity.nearer", ...

class DynamicColor;

struct ToneDeltaPair {
  const DynamicColor* roleA;
  const DynamicColor* roleB;
  double delta;
  TonePolarity polarity;
  bool stayTogether;
};

// The named parameters of a DynamicColor (each absent by default).
struct DynamicColorOptions {
  std::function<const DynamicColor&(const DynamicScheme&)> background = {};
  std::optional<double> contrast = std::nullopt;
  bool isBackground = false;
  std::function<const DynamicColor&(const DynamicScheme&)> secondBackground = {};
  std::function<ToneDeltaPair(const DynamicScheme&)> toneDeltaPair = {};
};

class DynamicColor {
 public:
  using PaletteFn = std::function<TonalPalette&(const DynamicScheme&)>;
  using ToneFn = std::function<double(const DynamicScheme&)>;
  using RoleFn = std::function<const DynamicColor&(const DynamicScheme&)>;
  using PairFn = std::function<ToneDeltaPair(const DynamicScheme&)>;
  using Options = DynamicColorOptions;

  DynamicColor(PaletteFn palette, ToneFn tone);
  DynamicColor(PaletteFn palette, ToneFn tone, Options options);
  DynamicColor(const DynamicColor&) = delete;
  DynamicColor& operator=(const DynamicColor&) = delete;

  const PaletteFn palette;
  const ToneFn tone;
  const bool isBackground;
  const RoleFn background;
  const RoleFn secondBackground;
  const std::optional<double> contrast;
  const PairFn toneDeltaPair;

  // The role's colour in the scheme, memoised per scheme (at most 5 schemes).
  Argb getArgb(const DynamicScheme& scheme) const { return getHct(scheme).argb(); }
  Hct getHct(const DynamicScheme& scheme) const;
  // The resolved tone; not memoised.
  double getTone(const DynamicScheme& scheme) const;

  // A tone reaching the ratio against the background tone, preferring the side that suits it.
  static double foregroundTone(double bgTone, double ratio);
  // True when the tone, to the nearest integer (halves away from zero), is below 60.
  static bool tonePrefersLightForeground(double tone);

  // For tests: how many schemes the memo holds.
  std::size_t cachedSchemeCount() const { return hctCache_.size(); }

 private:
  // Keyed by the scheme's unique id (its identity); at most 5 entries.
  mutable std::vector<std::pair<std::uint64_t, Hct>> hctCache_;
};

}  // namespace orvia
